/*
 * Answers as a Plex media server whose music library is computed, not stored: songs, albums and
 * artists exist only as counts, and each record is worked out from its number when a request needs
 * it. handle() checks token and headers, picks the call by path, and the call's method verifies
 * the query with checkKeys() before container() cuts out the requested page. Playlists and ratings
 * are kept between requests, so a change made by one call shows up in later replies.
 * generateLibrary() sets the counts and has to run before requests that expect songs.
 */
#include "plex_media_server_fake.h"

#include <QRegularExpression>

namespace velorin::test {

namespace {

// Each kind of record has its own key range: song 3 is 3, album 3 is 1000003, artist 3 is 2000003.
// metadata() tells the kind from the key alone, so each count must stay below a million or the
// ranges run into each other.
constexpr int kAlbumBase = 1000000;
constexpr int kArtistBase = 2000000;
constexpr int kPlaylistBase = 3000000;
constexpr int kFolderBase = 4000000;
constexpr int kLyricBase = 5000000;

const QString kStart = QStringLiteral("X-Plex-Container-Start");
const QString kSize = QStringLiteral("X-Plex-Container-Size");
const QString kLibrary = QStringLiteral("com.plexapp.plugins.library");

// The order matters: checkKeys() compares this list with the start of the query, position by
// position.
const QStringList kItemFlags{"includeConcerts",      "includeExtras",        "includeOnDeck",   "includePopularLeaves",
                             "includePreferences",   "includeChapters",      "includeStations", "includeMarkers",
                             "includeExternalMedia", "asyncAugmentMetadata", "includeRelated",  "checkFiles"};

// Gives -1 for text that is not a whole number. Callers refuse anything below zero, which covers
// unreadable and negative values with one test.
int numberOf(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

PlexMediaServerFake::PlexMediaServerFake()
{
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

// Replaces the counts and all playlists; ratings are left as they are.
void PlexMediaServerFake::generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist)
{
    m_songs = songs;
    m_albums = albums;
    m_artists = artists;
    playlistEntries.clear();
    playlistTitles.clear();
    for (int p = 1; p <= playlists; ++p) {
        QStringList entries;
        // Each playlist starts seven songs after the one before and wraps round. With 10 songs and
        // 5 per playlist, playlist 2 holds 8, 9, 10, 1, 2. The qMin keeps a song from appearing
        // twice in one list, and with no songs the loop does not run, so the remainder never
        // divides by zero.
        for (int e = 1; e <= qMin(songsPerPlaylist, songs); ++e)
            entries << QString::number(((p - 1) * 7 + e - 1) % songs + 1);
        playlistEntries.insert(kPlaylistBase + p, entries);
        playlistTitles.insert(kPlaylistBase + p, QStringLiteral("Playlist %1").arg(p));
    }
}

// Song numbers start at 1 and are dealt out to albums and artists in turn. With 4 albums and 2
// artists, song 7 falls to album 3 and artist 1. album() names the same artist for that album as
// long as the album count is a multiple of the artist count.
PlexElement PlexMediaServerFake::track(int i) const
{
    // Without albums the number is 0, which gives the bare base key; metadata() accepts album
    // numbers from 1 only.
    const int a = m_albums ? (i - 1) % m_albums + 1 : 0;
    const int r = m_artists ? (i - 1) % m_artists + 1 : 0;
    const QString key = QString::number(i);
    PlexElement t(QStringLiteral("Track"));
    t.set("ratingKey", key).set("key", "/library/metadata/" + key).set("parentRatingKey", kAlbumBase + a);
    t.set("grandparentRatingKey", kArtistBase + r).set("guid", "plex://track/" + key).set("type", "track");
    t.set("title", QStringLiteral("Song %1").arg(i)).set("grandparentKey", QStringLiteral("/library/metadata/%1").arg(kArtistBase + r));
    t.set("parentKey", QStringLiteral("/library/metadata/%1").arg(kAlbumBase + a));
    t.set("librarySectionID", sectionKey).set("grandparentTitle", QStringLiteral("Artist %1").arg(r));
    // The position within the album counts full rounds of dealing: with 4 albums, song 7 gives 6 /
    // 4 + 1 = 2, as album 3 holds songs 3 and 7. The qMax guards the division when there are no
    // albums.
    t.set("parentTitle", QStringLiteral("Album %1").arg(a)).set("index", (i - 1) / qMax(m_albums, 1) + 1).set("parentIndex", 1);
    t.set("parentYear", 2000 + i % 20).set("parentThumb", QStringLiteral("/library/metadata/%1/thumb/1700000000").arg(kAlbumBase + a));
    t.set("duration", 180000 + i).set("addedAt", 1700000000 + i).set("updatedAt", 1700000500);
    // A rating stored by "/:/rate" wins over the built-in one, which is 10 for every fifth song
    // and none (-1) for the rest. A stored 0 is still sent, as "0.0".
    const int rating = ratings.value(key, i % 5 == 0 ? 10 : -1);
    if (rating >= 0)
        t.set("userRating", QString::number(rating) + ".0");
    if (i % 5 == 0)
        t.set("lastRatedAt", 1700001000);
    t.set("viewCount", i % 3).set("lastViewedAt", 1700002000);
    PlexElement media(QStringLiteral("Media"));
    media.set("id", i).set("duration", 180000 + i).set("bitrate", 900).set("audioChannels", 2);
    media.set("audioCodec", "flac").set("container", "flac");
    PlexElement part(QStringLiteral("Part"));
    part.set("id", i).set("key", partKeyOf(i)).set("duration", 180000 + i);
    part.set("file", QStringLiteral("/music/Album %1/%2.flac").arg(a).arg(i)).set("size", 30000000 + i).set("container", "flac");
    part.add(PlexElement(QStringLiteral("Stream")).set("id", 40000000 + i).set("streamType", 2).set("selected", 1)
                 .set("codec", "flac").set("index", 0).set("channels", 2).set("bitrate", 900)
                 .set("gain", "-6.5").set("peak", "0.98").set("albumGain", "-7.25").set("albumPeak", "0.99"));
    // Every tenth song lists a lyric stream; song 20 gets the id 5000020. The lyric text is looked
    // up separately in lyricStreams, so a listed stream answers 404 until a test adds its id
    // there.
    if (i % 10 == 0)
        part.add(PlexElement(QStringLiteral("Stream")).set("id", kLyricBase + i).set("streamType", 4).set("codec", "lrc")
                     .set("format", "lrc").set("provider", "com.plexapp.agents.lyricfind"));
    // add() takes its child by value, so the part must be complete before it goes into the media,
    // and the media before it goes into the track; a later change would not reach the reply.
    media.add(part);
    t.add(media);
    return t;
}

PlexElement PlexMediaServerFake::album(int a) const
{
    const int r = m_artists ? (a - 1) % m_artists + 1 : 0;
    PlexElement d(QStringLiteral("Directory"));
    d.set("ratingKey", kAlbumBase + a).set("key", QStringLiteral("/library/metadata/%1/children").arg(kAlbumBase + a));
    d.set("parentRatingKey", kArtistBase + r).set("type", "album").set("title", QStringLiteral("Album %1").arg(a));
    d.set("parentTitle", QStringLiteral("Artist %1").arg(r)).set("year", 2000 + a % 20);
    d.set("thumb", QStringLiteral("/library/metadata/%1/thumb/1700000000").arg(kAlbumBase + a));
    // Counts the songs a, a + albums, a + 2 * albums and so on up to the last song. With 10 songs
    // and 4 albums, album 2 gives (10 + 4 - 2) / 4 = 3, for songs 2, 6 and 10, and album 3 gives
    // 11 / 4 = 2. This has to match the songs that metadata() lists as the album's children.
    d.set("leafCount", m_albums ? (m_songs + m_albums - a) / m_albums : 0).set("addedAt", 1700000000 + a);
    // An album's rating depends on its number alone and is not read from ratings; the same holds
    // for artists.
    if (a % 4 == 0)
        d.set("userRating", "10.0").set("lastRatedAt", 1700001000);
    return d;
}

PlexElement PlexMediaServerFake::artist(int r) const
{
    PlexElement d(QStringLiteral("Directory"));
    d.set("ratingKey", kArtistBase + r).set("key", QStringLiteral("/library/metadata/%1/children").arg(kArtistBase + r));
    d.set("type", "artist").set("title", QStringLiteral("Artist %1").arg(r)).set("summary", QStringLiteral("About artist %1").arg(r));
    d.set("thumb", QStringLiteral("/library/metadata/%1/thumb/1700000000").arg(kArtistBase + r)).set("addedAt", 1700000000);
    if (r % 3 == 0)
        d.set("userRating", "10.0").set("lastRatedAt", 1700001000);
    return d;
}

// Count and duration come from the stored entries at the time of the call, so they follow
// additions and removals. An unknown key would give an empty title and no entries, so callers make
// sure the playlist exists first.
PlexElement PlexMediaServerFake::playlist(int key) const
{
    PlexElement p(QStringLiteral("Playlist"));
    p.set("ratingKey", key).set("key", QStringLiteral("/playlists/%1/items").arg(key)).set("guid", QStringLiteral("com.plexapp.agents.none://%1").arg(key));
    p.set("type", "playlist").set("title", playlistTitles.value(key)).set("smart", "0").set("playlistType", "audio");
    p.set("leafCount", playlistEntries.value(key).size()).set("duration", 180000 * playlistEntries.value(key).size());
    p.set("addedAt", 1700000000).set("updatedAt", 1700003000);
    return p;
}

FakeReply PlexMediaServerFake::problem(const RecordedRequest& request, const QString& text)
{
    m_problems << QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromUtf8(request.target) + ": " + text;
    return FakeReply::text(text, 400);
}

// Checks the names and order of the query keys: all of leading must come first, exactly as listed,
// then any of trailing, each optional but in the listed order. On false the problem is already
// noted, so a caller can answer a bare 400; one that calls problem() itself adds a second note.
bool PlexMediaServerFake::checkKeys(const RecordedRequest& request, const QStringList& leading, const QStringList& trailing)
{
    const QStringList keys = request.queryKeys();
    if (keys.mid(0, leading.size()) != leading) {
        problem(request, "query keys " + keys.join(',') + ", expected first " + leading.join(','));
        return false;
    }
    // The search resumes behind the last match. With "artist.id", "album.id", "userRating",
    // "title" allowed, the keys artist.id and title pass, but title followed by artist.id fails,
    // and so does a repeated key.
    qsizetype at = 0;
    for (const QString& key : keys.mid(leading.size())) {
        const qsizetype found = trailing.indexOf(key, at);
        if (found < 0) {
            problem(request, "query key out of place: " + key);
            return false;
        }
        at = found + 1;
    }
    // Paging values must be whole numbers of at least 0, wherever their keys stand.
    for (const auto& [key, value] : request.queryItems) {
        if ((key == kStart || key == kSize) && numberOf(value) < 0) {
            problem(request, "paging value " + key + "=" + value);
            return false;
        }
    }
    return true;
}

// Builds one page of a list of total items; itemAt gets indices from 0 and is called only for the
// items on the page. For 250 items, start 200 and size 100 it sends 50 items with "totalSize" 250.
// A start past the end, or size 0, sends no items but still the total.
FakeReply PlexMediaServerFake::container(const RecordedRequest& request, int total, const std::function<PlexElement(int)>& itemAt)
{
    // The short song query in sectionAll() does not pass through checkKeys(), so a start may
    // arrive unreadable, which reads as 0, or negative, which is raised to 0. Without a size the
    // page runs to the end of the list.
    const int start = qMax(0, request.query(kStart).toInt());
    const int size = request.hasQuery(kSize) ? request.query(kSize).toInt() : total;
    PlexElement root(QStringLiteral("MediaContainer"));
    QList<PlexElement> items;
    for (int i = start; i < total && items.size() < size; ++i)
        items.append(itemAt(i));
    // The count is read before the items are moved into the root below; afterwards the list could
    // no longer be relied on.
    root.set("size", items.size()).set("totalSize", total).set("offset", start).set("allowSync", "1");
    root.set("librarySectionID", sectionKey).set("mediaTagPrefix", "/system/bundle/media/flags/");
    root.children = std::move(items);
    return plexReply(request, root);
}

FakeReply PlexMediaServerFake::sectionAll(const RecordedRequest& request)
{
    const QString type = request.query("type");
    // A song query with nothing but type and paging is a form of its own; any other song query
    // needs the full set of leading keys.
    if (type == QLatin1String("10") && request.queryKeys() == QStringList{"type", kStart, kSize})
        return container(request, m_songs, [this](int i) { return track(i + 1); });
    if (type == QLatin1String("10")) {
        if (!checkKeys(request, {"type", "sort", "includeCollections", "includeExternalMedia", kStart, kSize},
                       {"artist.id", "album.id", "userRating", "title"}))
            return FakeReply::withStatus(400);
        // Without a filter the songs can be paged directly, and only those on the page are built.
        // A filter needs each song built once to find the matches and their total.
        const bool filtered = request.hasQuery("artist.id") || request.hasQuery("album.id") || request.hasQuery("userRating")
            || request.hasQuery("title");
        if (!filtered)
            return container(request, m_songs, [this](int i) { return track(i + 1); });
        QList<int> kept;
        for (int i = 1; i <= m_songs; ++i) {
            const PlexElement t = track(i);
            // The filters compare with the attributes the reply would carry, so a rating changed
            // through "/:/rate" counts here too. A missing attribute reads as empty text.
            auto attr = [&t](const char* name) {
                for (const auto& [key, value] : t.attributes)
                    if (key == QLatin1String(name))
                        return value;
                return QString();
            };
            if (request.hasQuery("album.id") && attr("parentRatingKey") != request.query("album.id"))
                continue;
            if (request.hasQuery("artist.id") && attr("grandparentRatingKey") != request.query("artist.id"))
                continue;
            // Compared as numbers, because the record says "10.0" where a query may say 10. An
            // unrated song has no attribute and counts as 0.
            if (request.hasQuery("userRating") && attr("userRating").toDouble() != request.query("userRating").toDouble())
                continue;
            if (request.hasQuery("title") && !attr("title").contains(request.query("title"), Qt::CaseInsensitive))
                continue;
            kept << i;
        }
        // The total is the number of matches, so paging runs over the filtered list; i is a
        // position in kept, not a song number.
        return container(request, int(kept.size()), [this, kept](int i) { return track(kept.at(i)); });
    }
    // For albums the optional filters are checked for their order only; the page is cut from all
    // albums. Artists below work the same way.
    if (type == QLatin1String("9")) {
        if (!checkKeys(request, {"type", "sort", "includeAdvanced", "includeCollections", "includeExternalMedia", kStart, kSize},
                       {"userRating", "title", "artist.id", "genre"}))
            return FakeReply::withStatus(400);
        return container(request, m_albums, [this](int i) { return album(i + 1); });
    }
    if (type == QLatin1String("8")) {
        if (!checkKeys(request, {"type", "includeAdvanced", "includeCollections", "includeExternalMedia", kStart, kSize},
                       {"userRating", "title"}))
            return FakeReply::withStatus(400);
        return container(request, m_artists, [this](int i) { return artist(i + 1); });
    }
    return problem(request, "library type " + type);
}

FakeReply PlexMediaServerFake::metadata(const RecordedRequest& request, const QString& rest)
{
    const QStringList pieces = rest.split('/');
    const int key = numberOf(pieces.first());
    if (pieces.size() == 2 && pieces.at(1) == QLatin1String("children")) {
        if (!checkKeys(request, {"excludeAllLeaves"}))
            return FakeReply::withStatus(400);
        // Only albums have children here: an artist key such as 2000001 gives 1000001, above any
        // permitted album count, and ends in the 404. An unreadable key gives a negative number
        // and ends there too. Past this check the album count is at least 1, so the loop below
        // advances.
        const int a = key - kAlbumBase;
        if (a < 1 || a > m_albums)
            return FakeReply::withStatus(404);
        QList<int> tracks;
        for (int i = a; i <= m_songs; i += m_albums)
            tracks << i;
        return container(request, int(tracks.size()), [this, tracks](int i) { return track(tracks.at(i)); });
    }
    if (pieces.size() != 1)
        return problem(request, "metadata path " + rest);
    // A delete is acknowledged without changing the library, whose records follow from the counts.
    if (request.method == "DELETE") {
        if (!request.queryKeys().isEmpty())
            return problem(request, "a delete takes no query");
        return FakeReply::withStatus(200);
    }
    if (!checkKeys(request, kItemFlags, {"asyncRefreshAnalysis", "asyncRefreshLocalMediaAgent"}))
        return FakeReply::withStatus(400);
    PlexElement root(QStringLiteral("MediaContainer"));
    // The key is matched against the ranges one after the other. A key outside all of them gets
    // status 200 with an empty container of size 0, not a 404.
    if (key >= 1 && key <= m_songs) {
        root.add(track(key));
    } else if (key - kAlbumBase >= 1 && key - kAlbumBase <= m_albums) {
        root.add(album(key - kAlbumBase));
    } else if (key - kArtistBase >= 1 && key - kArtistBase <= m_artists) {
        PlexElement a = artist(key - kArtistBase);
        PlexElement related(QStringLiteral("Related"));
        PlexElement albums(QStringLiteral("Hub"));
        albums.set("type", "album").set("hubIdentifier", "artist.albums").add(album(1));
        PlexElement similar(QStringLiteral("Hub"));
        similar.set("type", "artist").set("hubIdentifier", "artist.similar");
        // Offers the first two artists but leaves out the requested one: artist 5 gets 1 and 2,
        // artist 1 gets only 2.
        for (int r = 1; r <= qMin(2, m_artists); ++r)
            if (kArtistBase + r != key)
                similar.add(artist(r));
        related.add(albums).add(similar);
        a.add(related);
        root.add(a);
    }
    root.set("size", root.children.size());
    return plexReply(request, root);
}

FakeReply PlexMediaServerFake::playlists(const RecordedRequest& request)
{
    // Covers the collection, one playlist, its items and a single entry, as in
    // "/playlists/3000001/items/12". Without a number id is 0, which no generated playlist has, so
    // 0 stands for the collection.
    static const QRegularExpression shape(QStringLiteral("^/playlists(?:/(\\d+))?(/items)?(?:/(\\d+))?$"));
    const auto match = shape.match(request.path);
    if (!match.hasMatch())
        return problem(request, "playlist path");
    const int id = match.captured(1).isEmpty() ? 0 : match.captured(1).toInt();
    const bool items = !match.captured(2).isEmpty();
    const QString entry = match.captured(3);
    // Songs are named by a URI holding this server's machineIdentifier, so a URI built for another
    // server is refused. What follows the prefix is a list of song keys separated by commas.
    const QString uriPrefix = "server://" + machineIdentifier + "/" + kLibrary + "/library/metadata/";

    if (!id) {
        if (request.method == "GET") {
            if (!checkKeys(request, {"playlistType", kStart}, {kSize}) || request.query("playlistType") != "audio")
                return FakeReply::withStatus(400);
            const QList<int> keys = playlistEntries.keys();
            return container(request, int(keys.size()), [this, keys](int i) { return playlist(keys.at(i)); });
        }
        if (request.method == "POST") {
            if (!checkKeys(request, {"type", "title", "smart", "uri"}) || request.query("type") != "audio"
                || request.query("smart") != "0" || !request.query("uri").startsWith(uriPrefix))
                return problem(request, "playlist creation");
            // The offset of 1000 keeps new keys above the generated ones while fewer than 1000
            // playlists are generated; with 2 playlists present the new key is 3001002.
            const int key = kPlaylistBase + 1000 + int(playlistEntries.size());
            const QString ids = request.query("uri").mid(uriPrefix.size());
            // Splitting an empty text would yield one empty entry, so a playlist created without
            // songs is handled apart. Entries and title must be stored before playlist() is called
            // for the reply.
            playlistEntries.insert(key, ids.isEmpty() ? QStringList() : ids.split(','));
            playlistTitles.insert(key, request.query("title"));
            PlexElement root(QStringLiteral("MediaContainer"));
            root.set("size", 1).add(playlist(key));
            return plexReply(request, root);
        }
        return problem(request, "playlists method");
    }
    // Must come before the code below, where the [] access would otherwise create a playlist for
    // an unknown id.
    if (!playlistEntries.contains(id))
        return FakeReply::withStatus(404);
    if (!items) {
        if (request.method == "GET") {
            PlexElement root(QStringLiteral("MediaContainer"));
            root.set("size", 1).add(playlist(id));
            return plexReply(request, root);
        }
        if (request.method == "PUT") {
            if (!checkKeys(request, {"title"}))
                return FakeReply::withStatus(400);
            playlistTitles[id] = request.query("title");
            return FakeReply::withStatus(200);
        }
        if (request.method == "DELETE") {
            playlistEntries.remove(id);
            playlistTitles.remove(id);
            return FakeReply::withStatus(204);
        }
        return problem(request, "playlist method");
    }
    if (!entry.isEmpty()) {
        if (request.method != "DELETE")
            return problem(request, "playlist entry method");
        // The last path piece is a song key, not a position. If the song is in the list more than
        // once, only its first occurrence goes.
        if (!playlistEntries[id].removeOne(entry))
            return FakeReply::withStatus(404);
        return FakeReply::withStatus(200);
    }
    if (request.method == "PUT") {
        if (!checkKeys(request, {"uri"}) || !request.query("uri").startsWith(uriPrefix))
            return problem(request, "playlist addition");
        // New songs go to the end, in the order sent and without a check for duplicates.
        playlistEntries[id] << request.query("uri").mid(uriPrefix.size()).split(',');
        return FakeReply::withStatus(200);
    }
    if (!checkKeys(request, {"type", kStart, kSize}) || request.query("type") != "track")
        return FakeReply::withStatus(400);
    const QStringList entries = playlistEntries.value(id);
    return container(request, int(entries.size()), [this, entries](int i) { return track(entries.at(i).toInt()); });
}

FakeReply PlexMediaServerFake::handle(const RecordedRequest& request)
{
    const QString path = request.path;
    // Parts and agents are handled before the common checks because they carry the token in the
    // query, which the other calls are refused for. Every part path answers the same partBody.
    if (path.startsWith(QLatin1String("/library/parts/"))) {
        if (request.query("X-Plex-Token") != token)
            return FakeReply::withStatus(401);
        return FakeReply::ok(partBody, "audio/flac");
    }
    if (path == QLatin1String("/system/agents/com.plexapp.agents.none/config/8")) {
        if (request.queryKeys() != QStringList{"X-Plex-Token"} || request.hasHeader("X-Plex-Client-Identifier"))
            return problem(request, "agents take the token alone, without the identification headers");
        if (request.query("X-Plex-Token") != token)
            return FakeReply::withStatus(401);
        PlexElement root(QStringLiteral("MediaContainer"));
        for (const char* id : {"com.plexapp.agents.localmedia", "com.plexapp.agents.lastfm", "tv.plex.agents.music",
                               "com.plexapp.agents.plexmusic"})
            root.add(PlexElement(QStringLiteral("Agent")).set("identifier", id).set("name", id));
        return plexReply(request, root);
    }
    // A wrong token is a normal 401 and is not noted as a problem, so a test can exercise it on
    // purpose. It is tested before the headers, so such a request gets the 401 even if its
    // identification is wrong as well.
    if (request.header("X-Plex-Token") != token.toUtf8())
        return FakeReply::withStatus(401, "<html><head><title>Unauthorized</title></head><body><h1>401 Unauthorized</h1></body></html>");
    if (request.hasQuery("X-Plex-Token"))
        return problem(request, "the token travels in the header");
    if (const QString wrong = identity.mismatch(request); !wrong.isEmpty())
        return problem(request, "identification headers: " + wrong);

    if (path == QLatin1String("/")) {
        PlexElement root(QStringLiteral("MediaContainer"));
        root.set("size", 0).set("allowCameraUpload", "1").set("allowMediaDeletion", "1").set("allowSync", "1");
        root.set("friendlyName", "Living Room").set("machineIdentifier", machineIdentifier).set("myPlex", "1");
        root.set("myPlexUsername", "ann@example.com").set("ownerFeatures", "lyrics,music-analysis,webhooks");
        root.set("platform", "Linux").set("platformVersion", "6.1").set("transcoderActiveVideoSessions", 0);
        root.set("transcoderAudio", "1").set("transcoderVideoBitrates", "64,96,208").set("updatedAt", 1700000000);
        root.set("version", version);
        return plexReply(request, root);
    }
    if (path == QLatin1String("/library/sections")) {
        PlexElement root(QStringLiteral("MediaContainer"));
        // Without the music section the list still holds the film section, which gives a server
        // that has libraries but none for music.
        if (hasMusicSection)
            root.add(PlexElement(QStringLiteral("Directory")).set("key", sectionKey).set("type", "artist")
                         .set("title", "Music").set("agent", "tv.plex.agents.music").set("refreshing", "0")
                         .set("scannedAt", 1700004000).set("language", "en-US"));
        root.add(PlexElement(QStringLiteral("Directory")).set("key", "2").set("type", "movie").set("title", "Movies")
                     .set("refreshing", "0").set("scannedAt", 1700004000));
        root.set("size", root.children.size()).set("title1", "Plex Library");
        return plexReply(request, root);
    }
    const QString section = "/library/sections/" + sectionKey;
    if (path == section + "/all")
        return sectionAll(request);
    if (path == section + "/genre") {
        if (!checkKeys(request, {"type"}) || request.query("type") != "9")
            return FakeReply::withStatus(400);
        PlexElement root(QStringLiteral("MediaContainer"));
        // g is a plain char pointer, so it is compared through QByteArray, which looks at the text
        // instead of the address.
        for (const char* g : {"Rock", "Jazz"})
            root.add(PlexElement(QStringLiteral("Directory")).set("fastKey", QStringLiteral("/library/sections/1/all?genre=%1").arg(g))
                         .set("key", g == QByteArray("Rock") ? "101" : "102").set("title", g).set("type", "genre"));
        return plexReply(request, root);
    }
    if (path == section + "/folder") {
        if (!checkKeys(request, {"includeAdvanced", "includeCollections", "includeExternalMedia", kStart, kSize}, {"parent"}))
            return FakeReply::withStatus(400);
        // The top level has one folder per album; folder 4000003 stands for album 3 and comes back
        // as "parent" to list that album's songs.
        if (!request.hasQuery("parent"))
            return container(request, m_albums, [this](int i) {
                return PlexElement(QStringLiteral("Directory"))
                    .set("key", QStringLiteral("/library/sections/1/folder?parent=%1").arg(kFolderBase + i + 1))
                    .set("title", QStringLiteral("Album %1").arg(i + 1));
            });
        const int a = request.query("parent").toInt() - kFolderBase;
        QList<int> tracks;
        // The test of a keeps out a parent that is unreadable or below the folder range; it would
        // otherwise start the loop at a negative song number.
        for (int i = a; a >= 1 && i <= m_songs; i += m_albums)
            tracks << i;
        return container(request, int(tracks.size()), [this, tracks](int i) { return track(tracks.at(i)); });
    }
    if (path.startsWith(QLatin1String("/library/metadata/")))
        return metadata(request, path.mid(18));
    if (path.startsWith(QLatin1String("/library/streams/"))) {
        if (!checkKeys(request, {"format"}) || request.query("format") != "xml")
            return FakeReply::withStatus(400);
        const QString id = path.mid(17);
        if (!lyricStreams.contains(id))
            return FakeReply::withStatus(404);
        PlexElement lyrics(QStringLiteral("Lyrics"));
        lyrics.set("provider", "com.plexapp.agents.lyricfind").set("timed", "1");
        // Each stored line has one offset, which all its spans share.
        for (const auto& [offset, spans] : lyricStreams.value(id)) {
            PlexElement line(QStringLiteral("Line"));
            line.set("startOffset", offset);
            for (const QString& span : spans)
                line.add(PlexElement(QStringLiteral("Span")).set("startOffset", offset).set("text", span));
            lyrics.add(line);
        }
        PlexElement root(QStringLiteral("MediaContainer"));
        root.set("size", 1).add(lyrics);
        return plexReply(request, root);
    }
    if (path == QLatin1String("/hubs/search")) {
        if (!checkKeys(request, {"query", "searchTypes", "limit", "includeExternalMedia", "includeCollections"}))
            return FakeReply::withStatus(400);
        const QString text = request.query("query");
        PlexElement root(QStringLiteral("MediaContainer"));
        PlexElement tracks(QStringLiteral("Hub")), albums(QStringLiteral("Hub")), artists(QStringLiteral("Hub"));
        tracks.set("type", "track").set("hubIdentifier", "track");
        albums.set("type", "album").set("hubIdentifier", "album");
        artists.set("type", "artist").set("hubIdentifier", "artist");
        // Titles are matched before a record is built, so only hits cost a full track. At most 500
        // songs are looked at and each hub stops at 100 hits: with 500 songs, "song 1" matches 1,
        // 10 to 19 and 100 to 199, which is 111, and 100 are sent. The "limit" key must be
        // present, but its value is not used.
        for (int i = 1; i <= qMin(m_songs, 500); ++i)
            if (QStringLiteral("Song %1").arg(i).contains(text, Qt::CaseInsensitive) && tracks.children.size() < 100)
                tracks.add(track(i));
        for (int a = 1; a <= m_albums; ++a)
            if (QStringLiteral("Album %1").arg(a).contains(text, Qt::CaseInsensitive) && albums.children.size() < 100)
                albums.add(album(a));
        for (int r = 1; r <= m_artists; ++r)
            if (QStringLiteral("Artist %1").arg(r).contains(text, Qt::CaseInsensitive) && artists.children.size() < 100)
                artists.add(artist(r));
        // The playlist hub is sent empty, whatever the text.
        root.add(PlexElement(QStringLiteral("Hub")).set("type", "playlist").set("hubIdentifier", "playlist"));
        root.add(artists).add(albums).add(tracks);
        return plexReply(request, root);
    }
    if (path.startsWith(QLatin1String("/playlists")))
        return playlists(request);
    if (path == QLatin1String("/:/rate")) {
        if (request.method != "PUT" || !checkKeys(request, {"key", "identifier", "rating"})
            || request.query("identifier") != kLibrary)
            return problem(request, "rating");
        // Whole numbers only: "7.5" reads as -1 and is refused. An accepted 7 is stored under the
        // song's key, and track() then sends it as "7.0".
        const int rating = numberOf(request.query("rating"));
        if (rating < 0 || rating > 10)
            return problem(request, "rating outside 0–10");
        ratings.insert(request.query("key"), rating);
        return FakeReply::withStatus(200);
    }
    // Only the form of the call is checked; the view counts in track() follow from the song number
    // and do not change.
    if (path == QLatin1String("/:/scrobble")) {
        if (request.method != "GET" || !checkKeys(request, {"key", "identifier"}) || request.query("identifier") != kLibrary)
            return problem(request, "scrobble");
        return FakeReply::withStatus(200);
    }
    return problem(request, "no such server call");
}

} // namespace velorin::test
