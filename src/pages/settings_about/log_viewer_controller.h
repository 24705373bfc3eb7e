#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velorin {

// The log viewer: the last 1000 lines of the newest log file, read off the UI thread.
class LogViewerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString logText READ logText NOTIFY changed)
    Q_PROPERTY(QString folder READ folder WRITE setFolder NOTIFY changed)
public:
    static constexpr int kShownLines = 1000;

    explicit LogViewerController(QObject* parent = nullptr);

    static QVariantMap texts();
    QString logText() const { return m_logText; }
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);

    // Reads the newest file; "No log file" when the folder holds none.
    Q_INVOKABLE void loadLatestLog();
    QCoro::Task<> loadLatestLogTask();

signals:
    void changed();
    void loaded();

private:
    QString m_folder;
    QString m_logText;
};

// The newest log under `folder` (subfolders included; greatest path first) and its last `lines`
// lines joined with "\n"; none when the folder holds no file.
std::optional<QString> readLatestLog(const QString& folder, int lines);

} // namespace velorin
