/*
 * Turns one element of a Plex reply at a time into a Song, Album, Artist, Playlist or Folder.
 * Every reader starts from a record that already carries its identity and copies attributes into
 * it through the plexattr helpers; the helper picked for a field decides whether a bad text
 * throws, turns into a default or leaves the field absent. A track is also read from its nested
 * Media and Part elements. Songs and albums get their sort keys last, since those are worked out
 * from fields already filled. The readers share nothing but constants.
 */
#include "model/plex/plex_readers.h"

#include "model/date_helpers.h"
#include "model/plex/plex_attributes.h"
#include "model/read_error.h"
#include "model/record_identity.h"

namespace velorin {

namespace {

using namespace plexattr;

const QString kServerType = QStringLiteral("plex");
constexpr double kFavouriteRating = 10.0;

// Takes the section before the server, while recordWithIdentity takes the server first. All these
// arguments are QStrings, so a swapped pair would still compile and file records under the wrong
// server.
template <typename R>
R withIdentity(const QString& sectionId, const QString& serverId)
{
    return recordWithIdentity<R>(kServerType, serverId, sectionId);
}

// Reads a time given as seconds since the epoch. The raw optional is passed on, so the conversion
// can tell a missing attribute from an unreadable one.
std::optional<QDateTime> timeAttr(const XmlNode& element, const char* name)
{
    return epochSecondsToDateTime(optional(element, name));
}

// Albums and artists rated 10 without a rating time are not starred; tracks are (see the track).
std::optional<QDateTime> starredAt(const XmlNode& element, double rating)
{
    // The comparison is exact, which works because 10.0 has an exact double form; a rating of 9.9
    // is not a favourite. The rating time doubles as the starred time.
    return rating == kFavouriteRating ? timeAttr(element, "lastRatedAt") : std::nullopt;
}

// Returns a reference into the element's tree, so the element must outlive the result. A missing
// child ends the read with a ReadError whose message is `what`.
const XmlNode& requiredChild(const XmlNode& element, const char* name, const char* what)
{
    const XmlNode* child = element.firstChild(QLatin1String(name));
    if (!child)
        throw ReadError(QString::fromLatin1(what));
    return *child;
}

} // namespace

Song parsePlexTrack(const XmlNode& e, const QString& sectionId, const QString& serverId, const Clock& clock)
{
    const XmlNode& media = requiredChild(e, "Media", "A Plex track without a Media element");
    const XmlNode& part = requiredChild(media, "Part", "A Plex media without a Part element");
    // Stays null when the part has no audio stream, and the gain and peak fields then keep their
    // 0.0.
    const XmlNode* audio = nullptr;
    // The part key goes in first, even when it is empty, so the lyric stream ids start at the
    // second place of the joined text.
    QStringList sourceIds{text(part, "key")};
    for (const XmlNode& stream : childElements(part)) {
        if (stream.name != QLatin1String("Stream"))
            continue;
        const auto type = stream.attribute(QLatin1String("streamType"));
        // The first stream of type "2" supplies the loudness values; later ones match neither
        // branch and are passed over. Each type "4" stream with an id adds that id, so a key K
        // with streams 71 and 72 gives "K,71,72".
        if (type == QStringLiteral("2") && !audio)
            audio = &stream;
        else if (type == QStringLiteral("4"))
            if (const auto id = stream.attribute(QLatin1String("id")))
                sourceIds.append(*id);
    }

    auto song = withIdentity<Song>(sectionId, serverId);
    song.id = text(e, "ratingKey");
    song.title = text(e, "title");
    song.album = text(e, "parentTitle");
    song.albumId = optional(e, "parentRatingKey").value_or(QStringLiteral("unknown"));
    // A one-entry list even when the attribute is absent (the entry is then ""), which keeps
    // artists and artistIds the same length.
    song.artists = {text(e, "grandparentTitle")};
    song.albumArtists = song.artists;
    song.artistIds = {text(e, "grandparentRatingKey")};
    song.albumArtistIds = song.artistIds;
    song.type = optional(e, "type").value_or(QStringLiteral("track"));
    // Plex gives milliseconds and the record holds whole seconds, so 215999 becomes 215. A text
    // that is not a number throws here, unlike the lenient numbers below.
    song.duration = integer(e, "duration", "0") / 1000;
    // A missing attribute reads as 0, while a text that is not a number leaves the field absent.
    song.discNumber = integerOrAbsent(e, "parentIndex", "0");
    song.track = integerOrAbsent(e, "index", "0");
    // Both a missing year and an unreadable one end as 1970: the first through the default text,
    // the second through value_or.
    song.year = integerOrAbsent(e, "parentYear", "1970").value_or(1970);
    song.coverArtId = optional(e, "parentThumb");
    song.createTime = timeAttr(e, "addedAt");
    song.bitRate = integerOrAbsent(media, "bitrate", "0").value_or(0);
    song.suffix = optional(media, "container");
    song.path = optional(part, "file");
    song.size = integerOrAbsent(part, "size", "0").value_or(0);
    if (audio) {
        song.trackGain = realOrZero(*audio, "gain");
        song.trackPeak = realOrZero(*audio, "peak");
        song.albumGain = realOrZero(*audio, "albumGain");
        song.albumPeak = realOrZero(*audio, "albumPeak");
    }
    song.mediaSourceId = sourceIds.join(QLatin1Char(','));
    const double rating = realOrZero(e, "userRating");
    // The record keeps the whole part, so 7.5 is stored as 7. The favourite test below uses the
    // untruncated value.
    song.rating = truncated(rating);
    if (rating == kFavouriteRating) {
        const auto ratedAt = timeAttr(e, "lastRatedAt");
        // A track rated 10 with no rating time is still starred, as of the time of reading.
        song.starred = ratedAt ? *ratedAt : clock.now();
    }
    song.lastPlayTime = timeAttr(e, "lastViewedAt");
    song.playCount = integer(e, "viewCount", "0");
    song.removeId = optional(e, "ratingKey");
    // Must follow the title, artists and album assignments, because the keys are computed from
    // them.
    computeSongSortKeys(song);
    return song;
}

Album parsePlexAlbum(const XmlNode& e, const QString& sectionId, const QString& serverId, const Clock& clock)
{
    auto album = withIdentity<Album>(sectionId, serverId);
    album.id = text(e, "ratingKey");
    album.title = optional(e, "title").value_or(QStringLiteral("unknown"));
    album.artists = {text(e, "parentTitle")};
    album.albumArtists = album.artists;
    album.artistIds = {text(e, "parentRatingKey")};
    album.albumArtistIds = album.artistIds;
    album.rating = realOrZero(e, "userRating");
    album.starred = starredAt(e, album.rating);
    // Strict, unlike the year of a track: a text that is not a number throws, and only a missing
    // attribute gives 1970.
    album.year = integer(e, "year", "1970");
    album.coverArtId = text(e, "thumb");
    const auto added = timeAttr(e, "addedAt");
    album.createdTime = added ? *added : clock.now();
    album.songCount = integer(e, "leafCount", "0");
    computeAlbumSortKeys(album);
    return album;
}

Artist parsePlexArtist(const XmlNode& e, const QString& sectionId, const QString& serverId)
{
    auto artist = withIdentity<Artist>(sectionId, serverId);
    artist.itemId = text(e, "ratingKey");
    artist.name = text(e, "title");
    // Gets the optional title and not artist.name, so a missing title remains distinct from an
    // empty one.
    artist.indexType = artistIndexLetter(optional(e, "title"));
    artist.biography = optional(e, "summary");
    artist.artistImageUrl = optional(e, "thumb");
    // Not read from the element; a caller that needs the number must get it elsewhere.
    artist.albumCount = 0;
    const double rating = realOrZero(e, "userRating");
    artist.rating = truncated(rating);
    artist.starred = starredAt(e, rating);
    return artist;
}

Playlist parsePlexPlaylist(const XmlNode& e, const QString& sectionId, const QString& serverId, const QString& owner,
                           const Clock& clock)
{
    auto playlist = withIdentity<Playlist>(sectionId, serverId);
    playlist.itemId = text(e, "ratingKey");
    playlist.name = text(e, "title");
    playlist.owner = owner;
    const auto added = timeAttr(e, "addedAt");
    playlist.createTime = added ? *added : clock.now();
    const auto updated = timeAttr(e, "updatedAt");
    playlist.updateTime = updated ? *updated : clock.now();
    playlist.songCount = integer(e, "leafCount", "0");
    playlist.duration = integer(e, "duration", "0");
    playlist.isPublic = false;
    return playlist;
}

Folder parsePlexFolder(const XmlNode& e, const QString& sectionId, const QString& serverId)
{
    auto folder = withIdentity<Folder>(sectionId, serverId);
    const QString key = text(e, "key");
    // With no "=" in the key, lastIndexOf gives -1 and mid(0) keeps the whole key as the id.
    folder.id = key.mid(key.lastIndexOf(QLatin1Char('=')) + 1);
    folder.title = text(e, "title");
    folder.path = folder.title;
    return folder;
}

} // namespace velorin
