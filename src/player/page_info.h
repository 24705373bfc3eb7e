#pragma once

#include <QString>
#include <QVariantMap>

namespace velorin {

// The page a play queue was started from.
struct PageInfo {
    QString type;          // list kind: "album", "song_list", "all_music", "local_music", …
    QString pageTitle;
    QString pageSubTitle;
    QString id;            // album, playlist, folder … id; "" when the list has none
    bool isSmartPlaylist = false;

    // Every value is text ("isSmartPlaylist" is "true" or "false"): the map doubles as route parameters.
    QVariantMap toJson() const;
    // Missing texts become ""; isSmartPlaylist holds only for exactly "true".
    static PageInfo fromMap(const QVariantMap& map);

    // The id of a queue built from this page: the type, or type "=" id when the id is not empty.
    QString queueId() const;

    friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

} // namespace velorin
