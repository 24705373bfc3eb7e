/*
 * Turns single entries of a Synology reply into song, album, artist, playlist and folder records.
 * Each reader starts from a record stamped with server type, server id and section, then fills it
 * from the JSON, with defaults for optional values. No state is kept between calls: songs, albums
 * and artists meet only through ids hashed from names, so the hashing must stay alike in all three
 * readers. Song and album sort keys come last, from the filled record.
 */
#include "model/audio_station/audio_station_readers.h"

#include "base/md5_hex.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/record_identity.h"
#include "model/text_helpers.h"

#include <cmath>

namespace velorin {

namespace {

using namespace velorin::json;
using K = QLatin1String;

const QString kServerType = QStringLiteral("audioStation");
const QString kSection = QStringLiteral("default");

// A text that reads as a real number; 0 when absent or not a number. Other JSON types are refused.
double realOfText(const QJsonObject& o, K key)
{
    const auto value = optText(o, key);
    if (!value)
        return 0.0;
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// A one-entry name list and its md5 id list; both empty when the name is absent.
void readName(const QJsonObject& o, K key, QStringList& names, QStringList& ids)
{
    // An absent name leaves both lists untouched, so they are empty only because the caller passes
    // a fresh record. Names and ids are set together to keep their indexes matched.
    if (const auto name = optText(o, key)) {
        names = {*name};
        ids = {md5Hex(*name)};
    }
}

} // namespace

Song parseAudioStationSong(const QJsonObject& o, int position, const QString& serverId, const Clock& clock)
{
    const QJsonObject additional = object(o, K("additional"));
    const QJsonObject tag = object(additional, K("song_tag"));
    const QJsonObject audio = object(additional, K("song_audio"));
    const std::optional<QJsonObject> rating = optObject(additional, K("song_rating"));

    auto song = recordWithIdentity<Song>(kServerType, serverId, kSection);
    song.id = optText(o, K("id")).value_or(QString());
    song.title = optText(o, K("title")).value_or(QString());
    song.album = text(tag, K("album"));
    song.albumId = md5Hex(song.album);
    readName(tag, K("artist"), song.artists, song.artistIds);
    readName(tag, K("album_artist"), song.albumArtists, song.albumArtistIds);
    song.type = optText(o, K("type")).value_or(QString());
    song.path = optText(o, K("path"));
    song.discNumber = optInt(tag, K("disc")).value_or(0);
    song.track = optInt(tag, K("track")).value_or(0);
    song.year = optInt(tag, K("year")).value_or(1970);
    song.size = optInt(audio, K("filesize")).value_or(0);
    song.suffix = optText(audio, K("container")).value_or(QStringLiteral("mp3"));
    song.duration = optInt(audio, K("duration")).value_or(0);
    // Integer division drops the remainder: 320000 becomes 320, and anything below 1000 becomes 0.
    song.bitRate = optInt(audio, K("bitrate")).value_or(0) / 1000;
    song.rating = rating ? optInt(*rating, K("rating")).value_or(0) : 0;
    // The star time is the moment of reading, so reading the same entry again later gives a later
    // time.
    if (song.rating == 5)
        song.starred = clock.now();
    // The cast comes before the multiplication so that a large position cannot overflow int.
    // Position 2 gives 00:02.
    song.createTime = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(qint64(position) * 60);
    song.trackGain = realOfText(tag, K("rg_track_gain"));
    song.trackPeak = realOfText(tag, K("rg_track_peak"));
    song.albumGain = realOfText(tag, K("rg_album_gain"));
    song.albumPeak = realOfText(tag, K("rg_album_peak"));
    // Must follow the assignments above, since the record is the function's only input.
    computeSongSortKeys(song);
    return song;
}

Album parseAudioStationAlbum(const QJsonObject& o, const QString& serverId, const Clock& clock)
{
    auto album = recordWithIdentity<Album>(kServerType, serverId, kSection);
    const QJsonValue name = o.value(K("name"));
    // The id hashes the text form of the raw value, while the title below falls back to an empty
    // string when the name is absent.
    album.id = md5Hex(textForm(name));
    album.title = optText(o, K("name")).value_or(QString());
    album.coverArtId = album.title;
    // The argument of value_or is evaluated first, so "display_artist" is read, and a wrong type
    // in it refused, even when "album_artist" is present.
    const QString artist = optText(o, K("album_artist")).value_or(optText(o, K("display_artist")).value_or(QString()));
    // The lists get one entry even when the artist is empty, unlike a song's lists, which stay
    // empty without a name.
    album.artists = {artist};
    album.albumArtists = {artist};
    album.artistIds = {md5Hex(artist)};
    album.albumArtistIds = album.artistIds;
    album.year = optInt(o, K("year")).value_or(1970);
    album.createdTime = clock.now();
    computeAlbumSortKeys(album);
    return album;
}

Artist parseAudioStationArtist(const QJsonObject& o, const QString& serverId)
{
    auto artist = recordWithIdentity<Artist>(kServerType, serverId, kSection);
    const std::optional<QString> name = optText(o, K("name"));
    artist.itemId = md5Hex(textForm(o.value(K("name"))));
    artist.name = isEmptyText(name) ? QStringLiteral("[Unknown]") : *name;
    // Taken from the received name rather than the shown one, so an absent or empty name gets "#".
    artist.indexType = artistIndexLetter(name);
    return artist;
}

Playlist parseAudioStationPlaylist(const QJsonObject& o, const QString& owner, const QString& serverId,
                                   const Clock& clock)
{
    auto playlist = recordWithIdentity<Playlist>(kServerType, serverId, kSection);
    playlist.itemId = optText(o, K("id")).value_or(QString());
    playlist.name = text(o, K("name"));
    // Only the shown name changes; itemId keeps the id from the entry.
    if (playlist.name == QLatin1String("__SYNO_AUDIO_SHARED_SONGS__"))
        playlist.name = QStringLiteral("共享歌曲");
    playlist.owner = owner;
    playlist.createTime = clock.now();
    // Copied rather than read from the clock again, so the two times are exactly equal.
    playlist.updateTime = playlist.createTime;
    return playlist;
}

Folder parseAudioStationFolder(const QJsonObject& o, bool topLevel, const QString& serverId)
{
    auto folder = recordWithIdentity<Folder>(kServerType, serverId, kSection);
    folder.id = optText(o, K("id")).value_or(QString());
    folder.title = textForm(o.value(K("title")));
    // "is_personal" is read before topLevel is tested, so its type is checked at every level.
    if (boolean(o, K("is_personal")) && topLevel)
        folder.title += QStringLiteral(" (home)");
    folder.path = text(o, K("path"));
    return folder;
}

} // namespace velorin
