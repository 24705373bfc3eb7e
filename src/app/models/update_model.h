#pragma once

#include "app/update_info.h"

#include <QObject>

#include <optional>

namespace velorin {

// The latest version the maker announces, once the update check has read it.
class UpdateModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNewVersion READ hasNewVersion NOTIFY changed)
public:
    // `buildNumber`: this program's build, as text.
    explicit UpdateModel(QString buildNumber, QObject* parent = nullptr);

    const std::optional<UpdateInfo>& latestVersion() const { return m_latestVersion; }
    // The update check's result (none when the request or the reading failed); notifies.
    void setLatestVersion(std::optional<UpdateInfo> info);
    // A latest version exists and this build, read as an integer, is at least 1 and lower than its build.
    bool hasNewVersion() const;

signals:
    void changed();

private:
    QString m_buildNumber;
    std::optional<UpdateInfo> m_latestVersion;
};

} // namespace velorin
