#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace velorin {

// One library section of a server (Plex libraries, Jellyfin and Emby views).
struct MSSection {
    QString key;
    QString type;
    QString title;
    bool refreshing = false;
    QDateTime scannedAt;

    static MSSection fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velorin
