#pragma once

#include "base/network_state.h"
#include "settings/server_enums.h"
#include "settings/transform_settings.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <optional>

namespace velorin {

// One playable song as the player sees it.
struct QueueItem {
    QString id;            // the row's _id: local key (cache file name, database look-ups)
    MusicServerType serverType = MusicServerType::subsonic;
    QString serverId;
    QString sectionId;
    QString itemId;        // the song's id on its server
    QString title;
    QString artist;        // artist names joined by "/"
    QString artistIds;     // artist ids joined by "/"
    QString album;
    QString albumId;
    std::chrono::seconds duration{0};
    QString suffix;
    int year = 1970;
    bool starred = false;
    qint64 size = 0;       // bytes
    QString path;
    std::optional<QString> cachedFilePath;
    std::optional<QString> lyric;
    std::optional<QStringList> lyricLines;   // {main LRC, translation LRC}, filled by the controller
    int lyricOffset = 0;                     // milliseconds
    QString coverArtId;
    double albumGain = 0.0;
    double trackGain = 0.0;
    std::optional<QString> mediaSourceId;
    // Cover state set by the controller; the image and palette keep the form the cover code gives them.
    QVariant coverImage;
    std::optional<QString> coverFile;
    std::optional<QUrl> coverAddress;
    QVariant palette;

    // The quality the song is asked for from its server: "m4a" always plays as it is; otherwise the
    // network's quality, with "ogg" at `origin` asked as `high`. Suffixes compare case-sensitively.
    AudioQuality streamQuality(const TransformSettings& transform, std::optional<ConnectivityType> connectivity) const;
    // The song's local audio file, first match: the downloaded or cached file, the cache file for its
    // suffix, the transcoded cache file. The result may not exist.
    QString cachedAudioPath(const TransformSettings& transform, std::optional<ConnectivityType> connectivity) const;

    // The same with the current transform settings and the last known connectivity.
    AudioQuality streamQuality() const;
    QString cachedAudioPath() const;
};

// The song id as it stands in an audio-cache file name (the cache's `encodeCacheId`): "%", "/",
// "\\", "." and control characters percent-encoded, so the id stays the text before the first ".".
QString cacheFileStem(const QString& songId);

} // namespace velorin
