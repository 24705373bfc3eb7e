#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace velorin {

struct PlexServerInfo;  // the Plex client's status record; never stored

// The library scan state a server reported.
struct ScanStatus {
    bool scanning = false;
    std::optional<qint64> count;  // songs on the server
    qint64 folderCount = 0;
    std::optional<QDateTime> lastScan;

    // "lastScan": an ISO-8601 text or milliseconds since the epoch; anything else gives none.
    static ScanStatus fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The last status read from a server.
struct MusicServerInfo {
    std::optional<QString> status;
    std::optional<QString> type;
    std::optional<QString> serverVersion;
    std::optional<QString> version;
    std::optional<ScanStatus> scanStatus;
    std::shared_ptr<PlexServerInfo> plexServerInfo;

    static MusicServerInfo fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
