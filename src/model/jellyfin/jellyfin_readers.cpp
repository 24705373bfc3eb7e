/*
 * Turns one item object of a server reply into a song, album, artist, playlist or folder record.
 * Each reader builds on recordWithIdentity, which takes the server type, server id and section id,
 * and fills in the fields mostly through the typed accessors of velorin::json, so a wrongly typed
 * value ends in a ReadError and no record is returned. Values the reply may leave out get fixed
 * fallbacks, the clock's time or stay empty. Songs and albums compute their sort keys last, once
 * the other fields are set. The two album entry points share one reader and differ only in the
 * server type.
 */
#include "model/jellyfin/jellyfin_readers.h"

#include "model/date_helpers.h"
#include "model/jellyfin/media_browser_picture.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/record_identity.h"

#include <QJsonArray>
#include <QVariant>

#include <cmath>

namespace velorin {

namespace {

using namespace velorin::json;
using K = QLatin1String;

constexpr qint64 kTicksPerSecond = 10'000'000;

QString serverTypeOf(bool emby) { return emby ? QStringLiteral("emby") : QStringLiteral("jellyfin"); }

// Turns an absent or null object into an error; a value of another type has already thrown inside
// optObject.
QJsonObject requiredObject(const QJsonObject& o, K key)
{
    auto value = optObject(o, key);
    if (!value)
        throw ReadError(QStringLiteral("\"%1\" is missing").arg(key));
    return *value;
}

// Names and ids of "ArtistItems" / "AlbumArtists" entries, in order.
void readNamedItems(const QJsonObject& o, K key, QStringList& names, QStringList& ids)
{
    const auto list = optArray(o, key);
    if (!list)
        return;
    for (const QJsonValue& entry : *list) {
        if (!entry.isObject())
            throw ReadError(QStringLiteral("an entry of \"%1\" is not an object").arg(key));
        const QJsonObject item = entry.toObject();
        // textForm accepts every JSON type, so an entry without a name or id still adds the text
        // "null" to the list. Each entry therefore adds one name and one id, and the same index in
        // both lists means the same entry.
        names.append(textForm(item.value(K("Name"))));
        ids.append(textForm(item.value(K("Id"))));
    }
}

// A number (integer or real) divided by `unit` and rounded up; 0 when absent.
qint64 divideRoundingUp(const QJsonValue& v, qint64 unit, K what)
{
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        throw ReadError(QStringLiteral("\"%1\" is not a number").arg(what));
    // Whole numbers stay in 64-bit integer arithmetic, because a double cannot hold every value
    // above 2^53 exactly and rounding up could then be off by one.
    const QVariant number = v.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        const qint64 value = number.toLongLong();
        const qint64 quotient = value / unit;
        // Division truncates toward zero, so only a positive remainder needs the extra one:
        // 25,000,001 ticks over 10,000,000 gives 2 remainder 1, hence 3, while -15,000,000 gives
        // -1, which is already the rounded-up value.
        return quotient + ((value % unit) > 0 ? 1 : 0);
    }
    return truncateToInteger(std::ceil(v.toDouble() / double(unit)), what);
}

// Only a yes-or-no flag is passed in, with no time of its own, so the reading time stands in.
// Reading the same item twice can give two different times.
std::optional<QDateTime> starredAt(bool favourite, const Clock& clock)
{
    return favourite ? std::optional<QDateTime>(clock.now()) : std::nullopt;
}

QDateTime dateOrNow(const QJsonObject& o, K key, const Clock& clock)
{
    const auto value = parseDateTimeOrNull(optText(o, key));
    return value ? *value : clock.now();
}

Album readAlbum(const QJsonObject& o, const QString& sectionId, const QString& serverId, bool emby,
                const Clock& clock)
{
    auto album = recordWithIdentity<Album>(serverTypeOf(emby), serverId, sectionId);
    // an album without its id could be neither shown nor asked for
    album.id = text(o, K("Id"));
    album.title = optText(o, K("Name")).value_or(QString());
    readNamedItems(o, K("ArtistItems"), album.artists, album.artistIds);
    readNamedItems(o, K("AlbumArtists"), album.albumArtists, album.albumArtistIds);
    album.year = optInt(o, K("ProductionYear")).value_or(1970);
    album.coverArtId = primaryPicturePath(o).value_or(QString());
    album.duration = ticksToWholeSeconds(o.value(K("RunTimeTicks")), K("RunTimeTicks"));
    album.createdTime = dateOrNow(o, K("DateCreated"), clock);
    album.songCount = optInt(o, K("ChildCount")).value_or(0);
    // Stricter than the song and artist readers: a missing or null IsFavorite fails the whole
    // album here, where they take it as false.
    album.starred = starredAt(boolean(requiredObject(o, K("UserData")), K("IsFavorite")), clock);
    computeAlbumSortKeys(album);
    return album;
}

} // namespace

qint64 ticksToWholeSeconds(const QJsonValue& ticks, QLatin1String what)
{
    return divideRoundingUp(ticks, kTicksPerSecond, what);
}

Song parseJellyfinSong(const QJsonObject& o, const QString& sectionId, const QString& serverId, bool emby,
                       const Clock& clock)
{
    // Only an absent or null list is refused; an empty one passes and leads to the branch without
    // a source below.
    const auto sources = optArray(o, K("MediaSources"));
    if (!sources)
        throw ReadError(QStringLiteral("\"MediaSources\" is missing"));
    const QJsonObject userData = requiredObject(o, K("UserData"));

    auto song = recordWithIdentity<Song>(serverTypeOf(emby), serverId, sectionId);
    song.id = optText(o, K("Id")).value_or(QString());
    song.title = optText(o, K("Name")).value_or(QString());
    song.album = optText(o, K("Album")).value_or(QString());
    song.albumId = optText(o, K("AlbumId")).value_or(QString());
    readNamedItems(o, K("ArtistItems"), song.artists, song.artistIds);
    readNamedItems(o, K("AlbumArtists"), song.albumArtists, song.albumArtistIds);

    QString mediaSourceId;
    if (!sources->isEmpty()) {
        if (!sources->first().isObject())
            throw ReadError(QStringLiteral("a media source is not an object"));
        // Only the first source counts; further ones are ignored, and path, size, container and
        // bit rate come from it.
        const QJsonObject source = sources->first().toObject();
        std::optional<qint64> lyricStream;
        for (const QJsonValue& entry : optArray(source, K("MediaStreams")).value_or(QJsonArray())) {
            if (!entry.isObject())
                throw ReadError(QStringLiteral("a media stream is not an object"));
            const QJsonObject stream = entry.toObject();
            if (optText(stream, K("Type")) != QStringLiteral("Subtitle"))
                continue;
            // A subtitle titled Lyrics carries its text inline, so it goes straight into the
            // record. One with codec lrc only yields its stream index, which is kept for
            // mediaSourceId. If several match, the last one wins.
            if (optText(stream, K("Title")) == QStringLiteral("Lyrics"))
                song.lyric = optText(stream, K("Extradata"));
            else if (optText(stream, K("Codec")) == QStringLiteral("lrc"))
                lyricStream = integer(stream, K("Index"));
        }
        mediaSourceId = optText(source, K("Id")).value_or(QString());
        // Packs the lyric stream into the source id after a comma: source "abc" with stream 2
        // becomes "abc,2", and without an lrc stream it stays "abc". Code that uses mediaSourceId
        // has to allow for the suffix.
        if (lyricStream)
            mediaSourceId += QLatin1Char(',') + QString::number(*lyricStream);
        // Rounds up as well: 320,000 gives 320 and 128,500 gives 129. A missing bit rate gives 0.
        song.bitRate = divideRoundingUp(source.value(K("Bitrate")), 1000, K("Bitrate"));
        song.size = optInt(source, K("Size")).value_or(0);
        song.suffix = optText(source, K("Container")).value_or(QString());
        song.path = optText(source, K("Path"));
    } else {
        song.suffix = QString();
    }
    song.mediaSourceId = mediaSourceId;

    song.duration = ticksToWholeSeconds(o.value(K("RunTimeTicks")), K("RunTimeTicks"));
    song.starred = starredAt(optBool(userData, K("IsFavorite")).value_or(false), clock);
    song.playCount = optInt(userData, K("PlayCount")).value_or(0);
    // A played item whose count is 0 or absent counts as played once.
    if (song.playCount == 0 && optBool(userData, K("Played")).value_or(false))
        song.playCount = 1;
    song.discNumber = optInt(o, K("ParentIndexNumber")).value_or(1);
    song.track = optInt(o, K("IndexNumber")).value_or(1);
    song.year = optInt(o, K("ProductionYear")).value_or(1970);
    song.coverArtId = primaryPicturePath(o);
    song.contentType = optText(o, K("Type"));
    song.type = optText(o, K("Type")).value_or(QString());
    song.lastPlayTime = parseDateTimeOrNull(optText(userData, K("LastPlayedDate")));
    song.createTime = parseDateTimeOrNull(optText(o, K("DateCreated")));
    song.removeId = optText(o, K("PlaylistItemId"));
    song.rating = 0;
    computeSongSortKeys(song);
    return song;
}

Album parseJellyfinAlbum(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                         const Clock& clock)
{
    return readAlbum(item, sectionId, serverId, false, clock);
}

Album parseEmbyAlbum(const QJsonObject& item, const QString& sectionId, const QString& serverId,
                     const Clock& clock)
{
    return readAlbum(item, sectionId, serverId, true, clock);
}

Artist parseJellyfinArtist(const QJsonObject& o, const QString& sectionId, const QString& serverId, bool emby,
                           const Clock& clock)
{
    auto artist = recordWithIdentity<Artist>(serverTypeOf(emby), serverId, sectionId);
    artist.itemId = optText(o, K("Id")).value_or(QString());
    artist.name = text(o, K("Name"));
    artist.indexType = artistIndexLetter(artist.name);
    artist.albumCount = optInt(o, K("AlbumCount")).value_or(0);
    artist.songCount = optInt(o, K("SongCount")).value_or(0);
    const auto userData = optObject(o, K("UserData"));
    // The && tests userData before it is dereferenced, so an artist without that object never
    // reaches optBool.
    artist.starred = starredAt(userData && optBool(*userData, K("IsFavorite")).value_or(false), clock);
    artist.biography = optText(o, K("Overview"));
    artist.artistImageUrl = primaryPicturePath(o);
    artist.playCount = 0;
    artist.playDate = std::nullopt;
    return artist;
}

Playlist parseJellyfinPlaylist(const QJsonObject& o, const QString& owner, const QString& sectionId,
                               const QString& serverId, bool emby, const Clock& clock)
{
    auto playlist = recordWithIdentity<Playlist>(serverTypeOf(emby), serverId, sectionId);
    playlist.itemId = optText(o, K("Id")).value_or(QString());
    playlist.name = text(o, K("Name"));
    playlist.owner = owner;
    playlist.duration = ticksToWholeSeconds(o.value(K("RunTimeTicks")), K("RunTimeTicks"));
    playlist.songCount = optInt(o, K("ChildCount")).value_or(0);
    // Unlike the update time below, a missing creation date becomes the reading time.
    playlist.createTime = dateOrNow(o, K("DateCreated"), clock);
    // Neither server sends a save time: the last addition stands for the change, else the
    // creation; without either the time stays empty rather than "now", which would look changed.
    const auto added = parseDateTimeOrNull(optText(o, K("DateLastMediaAdded")));
    playlist.updateTime = added ? *added : parseDateTimeOrNull(optText(o, K("DateCreated"))).value_or(QDateTime());
    playlist.isPublic = false;
    return playlist;
}

Folder parseJellyfinFolder(const QJsonObject& o, const QString& sectionId, const QString& serverId)
{
    auto folder = recordWithIdentity<Folder>(QStringLiteral("emby"), serverId, sectionId);
    folder.id = optText(o, K("Id")).value_or(QString());
    folder.title = text(o, K("Name"));
    // No path is read from the item, so the title serves for both fields.
    folder.path = folder.title;
    return folder;
}

} // namespace velorin
