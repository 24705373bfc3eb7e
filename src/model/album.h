#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

struct Album {
    QString serverType;
    QString serverId;
    QString sectionId;
    QString id;
    QString title;
    QStringList artists;
    QStringList albumArtists;
    qint64 year = 0;
    QString coverArtId;
    double rating = 0.0;
    std::optional<QDateTime> starred;   // absent: not starred
    qint64 duration = 0;                // seconds
    QDateTime createdTime;
    QStringList artistIds;
    QStringList albumArtistIds;
    qint64 songCount = 0;
    std::optional<QString> titleAlpha;
    std::optional<QString> artistAlpha;

    // "Album{id: …, title: …, artists: A/B, year: …, coverArtId: …, duration: …, createdTime: …,
    // artistIds: …, songCount: …}"
    QString toString() const;

    // Albums are equal only to themselves (identity), never by value.
    bool operator==(const Album& other) const { return this == &other; }
};

// Sets titleAlpha (no digit padding) and artistAlpha; returns the same album.
Album& computeAlbumSortKeys(Album& album);

} // namespace velorin
