/*
 * Turns single objects of a Navidrome reply into song, album, artist, genre and playlist records.
 * A reader copies keys through the typed reads, and the first ReadError ends it, so a half-filled
 * record is never returned. Values derived from other fields, such as sort keys and cover ids, are
 * set after the fields they need. Artist credits go through shared helpers that choose between the
 * credit lists and the single name and id keys.
 */
#include "model/navidrome_readers.h"

#include "model/date_helpers.h"
#include "model/record_identity.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/server_lyrics.h"

#include <QJsonDocument>

namespace velorin {

namespace {

using namespace velorin::json;
using K = QLatin1String;

const QString kServerType = QStringLiteral("navidrome");
const QString kSection = QStringLiteral("default");

template <typename R>
R withIdentity(const QString& serverId)
{
    return recordWithIdentity<R>(kServerType, serverId, kSection);
}

// An absent value gives an empty list, while a present but empty text gives a list with one empty
// entry.
QStringList oneEntry(const std::optional<QString>& value)
{
    return value ? QStringList{*value} : QStringList{};
}

// The clock is read only when the date is absent, so a reply that carries its date gives the same
// result at any time.
QDateTime orNow(const std::optional<QDateTime>& value, const Clock& clock)
{
    return value ? *value : clock.now();
}

// Newer servers leave out keys whose value is empty: a missing "starred" is false, a missing
// count or size is 0. A key that is there must still have its type.

// "starred" decides whether "starredAt" is read.
std::optional<QDateTime> starredAt(const QJsonObject& o, bool utc)
{
    // With the flag false, null or missing, a "starredAt" still in the reply is ignored.
    if (!optBool(o, K("starred")).value_or(false))
        return std::nullopt;
    const auto text = optText(o, K("starredAt"));
    return utc ? parseDateTimeUtcOrNull(text) : parseDateTimeOrNull(text);
}

// Takes 245.7 as well as "245.7" and gives 245 for both. A missing value throws, so a caller that
// allows for one must test before calling.
qint64 wholeSeconds(const QJsonValue& value, K key)
{
    return truncateToInteger(realFromText(value, key), key);
}

// Lenient where the other number reads throw: "-7.2" gives -7.2, while a missing key or a text
// such as "n/a" gives 0.0 and the song is still read.
double replayGain(const QJsonObject& o, K key)
{
    return tryRealFromText(o.value(key)).value_or(0.0);
}

// Names and ids are matched by position. A lone artist named without an id leaves ids empty.
struct Credits {
    QStringList names;
    QStringList ids;
};

// Each artist of a list of objects with "id" and "name".
Credits creditsIn(const QJsonArray& list, const char* what)
{
    Credits credits;
    for (const QJsonValue& entry : list) {
        // One entry that is not an object, or that has no name, fails the whole record instead of
        // being skipped.
        if (!entry.isObject())
            throw ReadError(QStringLiteral("%1 is not an object").arg(QLatin1String(what)));
        const QJsonObject artist = entry.toObject();
        credits.names << text(artist, K("name"));
        // An artist without an id adds an empty one, so that later ids stay at the positions of
        // their names.
        credits.ids << optText(artist, K("id")).value_or(QString());
    }
    return credits;
}

// One role of the "participants" map servers from 0.55 on send ("albumartist", "artist"): each
// credited artist with its id and name.
Credits participantsOf(const QJsonObject& o, K role)
{
    const auto participants = optObject(o, K("participants"));
    // A missing map and a missing role both end as empty credits, so callers test for names, not
    // for presence.
    const auto list = participants ? optArray(*participants, role) : std::nullopt;
    return list ? creditsIn(*list, "a participant") : Credits{};
}

// The artists of a role: every one the server credits with it where it sends the credits (from
// 0.55 on, whose `name` key holds their names joined for display), else the one it names.
Credits creditedOr(const QJsonObject& o, K role, K name, K id)
{
    // Names and ids are taken from the same source: once the role has credits, the single name and
    // id keys are not looked at.
    Credits credits = participantsOf(o, role);
    if (!credits.names.isEmpty())
        return credits;
    // An empty name counts as no artist, and its id is then dropped as well.
    if (const auto named = optText(o, name); named && !named->isEmpty())
        return {{*named}, oneEntry(optText(o, id))};
    return {};
}

// `first`, then the artists of `more` it does not hold yet.
Credits joined(Credits first, const Credits& more)
{
    for (qsizetype i = 0; i < more.names.size(); ++i) {
        // value() gives an empty text past the end of the list, so credits with fewer ids than
        // names can be walked here.
        const QString& id = more.ids.value(i);
        // The id decides where there is one, so two artists who share a name both stay; without an
        // id the name has to decide. With ids 1 and 2 held, an entry 2 is skipped and an entry 3
        // is appended. As `first` grows, repeats within `more` are dropped too.
        const bool held = id.isEmpty() ? first.names.contains(more.names[i]) : first.ids.contains(id);
        if (!held) {
            first.names << more.names[i];
            first.ids << id;
        }
    }
    return first;
}

} // namespace

// No key of the song itself is required: absent ones take a default or stay absent, and only a
// value of the wrong type throws.
Song parseNavidromeSubsonicSong(const QJsonObject& o, const QString& serverId, const Clock& clock)
{
    auto song = withIdentity<Song>(serverId);
    song.id = optText(o, K("id")).value_or(QString());
    song.title = optText(o, K("title")).value_or(QString());
    song.album = optText(o, K("album")).value_or(QString());
    song.albumId = optText(o, K("albumId")).value_or(QString());
    // OpenSubsonic servers list every artist of the song beside the display name.
    const auto artists = optArray(o, K("artists"));
    const Credits credited = artists ? creditsIn(*artists, "an artist") : Credits{};
    // An empty list falls back to the single keys just as a missing one does.
    if (!credited.names.isEmpty()) {
        song.artists = credited.names;
        song.artistIds = credited.ids;
    } else {
        song.artists = oneEntry(optText(o, K("artist")));
        song.artistIds = oneEntry(optText(o, K("artistId")));
    }
    song.discNumber = optInt(o, K("discNumber"));
    // A missing track becomes 1 here, while parseNavidromeSong() passes the absence on.
    song.track = optInt(o, K("track")).value_or(1);
    song.year = optInt(o, K("year")).value_or(1970);
    song.coverArtId = optText(o, K("coverArtId"));
    song.size = optInt(o, K("size")).value_or(0);
    song.contentType = optText(o, K("contentType"));
    song.suffix = optText(o, K("suffix"));
    // In this API "starred" holds the date itself, so starredAt(), which reads a boolean under
    // that name, would throw here.
    song.starred = parseDateTimeOrNull(optText(o, K("starred")));
    song.duration = optInt(o, K("duration")).value_or(0);
    song.bitRate = optInt(o, K("bitRate")).value_or(0);
    song.path = optText(o, K("path"));
    song.playCount = optInt(o, K("playCount")).value_or(0);
    song.lastPlayTime = parseDateTimeOrNull(optText(o, K("played")));
    song.type = optText(o, K("type")).value_or(QString());
    song.rating = optInt(o, K("userRating")).value_or(0);
    song.createTime = orNow(parseDateTimeOrNull(optText(o, K("created"))), clock);
    // Works on the filled record, so reads of further fields belong above this call.
    computeSongSortKeys(song);
    return song;
}

Artist parseNavidromeArtist(const QJsonObject& o, const QString& serverId)
{
    auto artist = withIdentity<Artist>(serverId);
    artist.itemId = optText(o, K("id")).value_or(QString());
    artist.name = text(o, K("name"));
    artist.albumCount = optInt(o, K("albumCount")).value_or(0);
    artist.artistImageUrl = optText(o, K("artistImageUrl"));
    return artist;
}

Genre parseNavidromeGenre(const QJsonObject& o, const QString& serverId)
{
    // The text and both counts are required, so a genre without "songCount" throws, where an
    // artist's missing "albumCount" becomes 0.
    const QString value = text(o, K("value"));
    return Genre(kServerType, serverId, kSection, value, value, integer(o, K("songCount")),
                 integer(o, K("albumCount")));
}

Song parseNavidromeSong(const QJsonObject& o, const QString& serverId)
{
    auto song = withIdentity<Song>(serverId);
    // In a playlist's track list "id" is the entry's own id and "mediaFileId" the song's.
    const auto entryId = optText(o, K("id"));
    // For an entry with id "7" and mediaFileId "abc", the song gets id "abc" and removeId "7";
    // without a mediaFileId both hold the same id.
    song.id = optText(o, K("mediaFileId")).value_or(entryId.value_or(QString()));
    song.removeId = entryId;
    song.title = text(o, K("title"));
    song.album = text(o, K("album"));
    song.albumId = text(o, K("albumId"));
    // The presence of the key picks this branch, even when its value is null. Each role can still
    // fall back to its single keys in creditedOr(), so a song that credits only its artists keeps
    // the album artist it names.
    if (o.contains(K("participants"))) {
        const Credits artists = creditedOr(o, K("artist"), K("artist"), K("artistId"));
        const Credits albumArtists = creditedOr(o, K("albumartist"), K("albumArtist"), K("albumArtistId"));
        song.artists = artists.names;
        song.artistIds = artists.ids;
        song.albumArtists = albumArtists.names;
        song.albumArtistIds = albumArtists.ids;
    } else {
        song.artists = oneEntry(optText(o, K("artist")));
        song.artistIds = oneEntry(optText(o, K("artistId")));
        song.albumArtists = oneEntry(optText(o, K("albumArtist")));
        song.albumArtistIds = oneEntry(optText(o, K("albumArtistId")));
    }
    song.playCount = optInt(o, K("playCount")).value_or(0);
    song.lastPlayTime = parseDateTimeOrNull(optText(o, K("playDate")));
    song.starred = starredAt(o, false);
    // Must follow the choice of song.id above, since the cover id is built from it: song "abc"
    // gets "mf-abc". The flag is required, so a reply without it throws.
    if (boolean(o, K("hasCoverArt")))
        song.coverArtId = QStringLiteral("mf-") + song.id;
    song.discNumber = optInt(o, K("discNumber"));
    song.discSubtitle = optText(o, K("discSubtitle"));
    song.track = optInt(o, K("trackNumber"));
    song.year = optInt(o, K("year")).value_or(1970);
    song.size = integer(o, K("size"));
    song.suffix = optText(o, K("suffix"));
    song.path = optText(o, K("path"));
    song.duration = wholeSeconds(o.value(K("duration")), K("duration"));
    song.bitRate = integer(o, K("bitRate"));
    song.lyric = structuredLyricsToLrc(optText(o, K("lyrics")));
    song.createTime = parseDateTimeOrNull(optText(o, K("createdAt")));
    song.rating = optInt(o, K("rating")).value_or(0);
    song.albumPeak = replayGain(o, K("rgAlbumPeak"));
    song.trackPeak = replayGain(o, K("rgTrackPeak"));
    song.albumGain = replayGain(o, K("rgAlbumGain"));
    song.trackGain = replayGain(o, K("rgTrackGain"));
    song.type = QStringLiteral("navidrome");
    computeSongSortKeys(song);
    return song;
}

Album parseNavidromeAlbum(const QJsonObject& o, const QString& serverId, const Clock& clock)
{
    auto album = withIdentity<Album>(serverId);
    album.id = optText(o, K("id")).value_or(QString());
    // This second read of "id" is a required one, so an album without an id is refused although
    // the line before would accept it.
    album.coverArtId = text(o, K("id"));
    album.title = text(o, K("name"));
    const Credits albumArtists = creditedOr(o, K("albumartist"), K("albumArtist"), K("albumArtistId"));
    album.albumArtists = albumArtists.names;
    album.albumArtistIds = albumArtists.ids;
    // Servers from 0.55 on no longer name an album's artist: its artists are then its album
    // artists, followed by every other artist its songs credit, each of whose pages lists it.
    if (o.contains(K("artist"))) {
        // A null "artist" still counts as present, because contains() looks at the key alone; both
        // lists are then empty.
        album.artists = oneEntry(optText(o, K("artist")));
        album.artistIds = oneEntry(optText(o, K("artistId")));
    } else {
        // The album artists keep the front places: X as album artist with X and Y credited on the
        // songs gives X, Y.
        const Credits all = joined(albumArtists, participantsOf(o, K("artist")));
        album.artists = all.names;
        album.artistIds = all.ids;
    }
    album.year = optInt(o, K("maxYear")).value_or(1970);
    album.songCount = integer(o, K("songCount"));
    const QJsonValue duration = o.value(K("duration"));
    // Only a left-out duration becomes 0; an explicit null goes on to the number read and throws.
    album.duration = duration.isUndefined() ? 0 : wholeSeconds(duration, K("duration"));
    // The one reader that keeps its dates in UTC.
    album.createdTime = orNow(parseDateTimeUtcOrNull(optText(o, K("createdAt"))), clock);
    // Asks for UTC, to match the creation date above.
    album.starred = starredAt(o, true);
    const QJsonValue rating = o.value(K("rating"));
    // Same split as for the duration; a rating sent as text, such as "4.5", is accepted too.
    album.rating = rating.isUndefined() ? 0.0 : realFromText(rating, K("rating"));
    computeAlbumSortKeys(album);
    return album;
}

Artist parseNavidromeNativeArtist(const QJsonObject& o, const QString& serverId)
{
    auto artist = withIdentity<Artist>(serverId);
    artist.itemId = optText(o, K("id")).value_or(QString());
    artist.name = text(o, K("name"));
    artist.biography = optText(o, K("biography"));
    artist.albumCount = optInt(o, K("albumCount")).value_or(0);
    artist.songCount = optInt(o, K("songCount")).value_or(0);
    // Play count and rating pass their absence on, where the two counts above turn it into 0.
    artist.playCount = optInt(o, K("playCount"));
    artist.rating = optInt(o, K("rating"));
    const QJsonValue size = o.value(K("size"));
    // A size sent as text, such as "1024", is accepted here, while the optInt() reads above would
    // throw for one.
    artist.size = size.isUndefined() ? 0.0 : realFromText(size, K("size"));
    artist.playDate = parseDateTimeOrNull(optText(o, K("playDate")));
    artist.starred = starredAt(o, false);
    artist.indexType = artistIndexLetter(artist.name);
    return artist;
}

Playlist parseNavidromePlaylist(const QJsonObject& o, const QString& serverId, const Clock& clock)
{
    auto playlist = withIdentity<Playlist>(serverId);
    playlist.itemId = text(o, K("id"));
    playlist.name = text(o, K("name"));
    // Unlike an album, a playlist must carry its duration: a left-out key throws.
    playlist.duration = wholeSeconds(o.value(K("duration")), K("duration"));
    playlist.songCount = integer(o, K("songCount"));
    const QJsonValue rules = o.value(K("rules"));
    // A missing or null value leaves the rules absent, so the text "null" is never stored.
    if (!rules.isUndefined() && !rules.isNull()) {
        QByteArray encoded;
        if (rules.isObject())
            encoded = QJsonDocument(rules.toObject()).toJson(QJsonDocument::Compact);
        else if (rules.isArray())
            encoded = QJsonDocument(rules.toArray()).toJson(QJsonDocument::Compact);
        else {
            // A JSON document takes only an object or an array at its top, so a bare value is
            // wrapped in an array and the brackets are cut off again: true becomes [true], then
            // true. The cut relies on the compact form, which puts exactly one character at each
            // end.
            encoded = QJsonDocument(QJsonArray{rules}).toJson(QJsonDocument::Compact);
            encoded = encoded.mid(1, encoded.size() - 2);
        }
        playlist.rules = QString::fromUtf8(encoded);
    }
    playlist.owner = text(o, K("ownerName"));
    playlist.isPublic = boolean(o, K("public"));
    playlist.createTime = orNow(parseDateTimeOrNull(optText(o, K("createdAt"))), clock);
    // A missing update date falls back to the present time, not to the creation date.
    playlist.updateTime = orNow(parseDateTimeOrNull(optText(o, K("updatedAt"))), clock);
    return playlist;
}

} // namespace velorin
