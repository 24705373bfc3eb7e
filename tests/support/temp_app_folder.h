#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velorin::test {

// A fresh application root for one test: support, temp and downloads folders live under it,
// so no test touches the real home folder. Restores the real folders when destroyed.
class TempAppFolder {
public:
    TempAppFolder();
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    QString root() const { return m_dir.path(); }
    QString support() const;
    QString temp() const;
    QString downloads() const;

private:
    QTemporaryDir m_dir;
};

} // namespace velorin::test
