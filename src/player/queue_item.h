#pragma once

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
    QString serverType;    // MusicServerType value name, as in the media records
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
};

} // namespace velorin
