#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velorin {

struct Playlist {
    QString serverType;
    QString serverId;
    QString sectionId;
    QString itemId;
    QString name;
    qint64 songCount = 0;
    qint64 duration = 0;              // seconds (Plex: the server's value unchanged)
    std::optional<QString> rules;     // smart-playlist rules as JSON text
    bool isPublic = true;
    QString owner;
    QDateTime createTime;
    QDateTime updateTime;

    // "Playlist(type: <serverType>, serverId: …, itemId: …, name: …)"
    QString toString() const;

    // Playlists are equal only to themselves (identity), never by value.
    bool operator==(const Playlist& other) const { return this == &other; }
};

} // namespace velorin
