#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <type_traits>

namespace velorin {

// One track as every server client returns it. Plain value record; readers fill it and then
// call computeSongSortKeys. Database rows derive from it.
struct Song {
    QString serverType;   // MusicServerType value name, e.g. "subsonic"
    QString serverId;
    QString sectionId;    // "default" for kinds without library sections
    QString id;
    QString title;
    QString album;        // "" when unknown
    QStringList artists;
    QStringList albumArtists;
    std::optional<qint64> discNumber;
    std::optional<QString> discSubtitle;
    std::optional<qint64> track;
    std::optional<qint64> year;
    std::optional<QString> coverArtId;
    qint64 size = 0;      // bytes
    std::optional<QString> contentType;
    std::optional<QString> suffix;
    std::optional<QDateTime> starred;   // absent: not starred
    qint64 duration = 0;  // whole seconds
    qint64 bitRate = 0;   // kbit/s
    std::optional<QString> path;
    qint64 playCount = 0;
    std::optional<QDateTime> createTime;
    QString albumId;
    QStringList artistIds;        // parallel to artists
    QStringList albumArtistIds;   // parallel to albumArtists
    QString type;
    std::optional<QDateTime> lastPlayTime;
    std::optional<QString> lyric;
    qint64 rating = 0;
    std::optional<QString> titleAlpha;
    std::optional<QString> artistAlpha;
    std::optional<QString> albumAlpha;
    std::optional<QString> removeId;
    double albumPeak = 0.0;
    double trackPeak = 0.0;
    double albumGain = 0.0;
    double trackGain = 0.0;
    std::optional<QString> mediaSourceId;

    // "Song{id: …, title: …, …}" with the fields in declaration order.
    QString toString() const;
};

// Songs are equal when they are of the same concrete record type and their ids match; a database
// row is never equal to a plain Song. Row types may declare their own, more specific equality.
template <typename A, typename B>
    requires std::derived_from<A, Song> && std::derived_from<B, Song>
bool operator==(const A& a, const B& b)
{
    if constexpr (std::is_same_v<A, B>)
        return a.id == b.id;
    else
        return false;
}

inline size_t qHash(const Song& song, size_t seed = 0) { return qHash(song.id, seed); }

// Sets titleAlpha (digit runs padded to 10), artistAlpha (artists joined without separator) and
// albumAlpha; returns the same song.
Song& computeSongSortKeys(Song& song);

// Pads every maximal run of ASCII digits shorter than 10 with leading "0" to width 10.
QString padDigitRuns(const QString& text);

} // namespace velorin
