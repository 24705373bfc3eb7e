/*
 * Answers HTTP requests the way a Jellyfin server would, or an Emby server when constructed so,
 * over a music library computed from a few counts. Requests reach handle, which has route check
 * and answer them, may swap in a queued reply, and records what goes out. route takes sign-in,
 * subtitle streams and pictures first and demands the valid token for everything after them. The
 * item builders derive their fields mostly from an item's number, so lists, single items and
 * filters agree without a stored catalogue. A request of an unexpected form is noted through
 * problem and answered with 400.
 */
#include "media_browser_fake.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

namespace velorin::test {

namespace {

// userItems compares the Fields value of a song list with this text as a whole, so one field more,
// one less or another order is refused. For Emby it expects ",ProductionYear" at the end as well.
const QString kSongFields = QStringLiteral("AudioInfo,SortName,MediaSources,DateCreated");

QJsonObject userData(bool favourite) { return {{"IsFavorite", favourite}, {"PlayCount", 0}}; }

// Without a total the TotalRecordCount key is left out altogether, which a client can tell apart
// from a count of 0.
QJsonObject listReply(const QJsonArray& items, std::optional<qint64> total)
{
    QJsonObject reply{{"Items", items}};
    if (total)
        reply.insert("TotalRecordCount", *total);
    return reply;
}

// Reads the number out of an id made of a prefix and digits: "al12" gives 12 for the prefix "al"
// and 0 for "a" or "s", since the whole non-digit part must match. 0 stands for "no such item",
// which works because generated items count from 1; a number too large for an int gives 0 as well.
int indexOf(const QString& id, const QString& prefix)
{
    static const QRegularExpression digits(QStringLiteral("^(\\D+)(\\d+)$"));
    const auto match = digits.match(id);
    if (!match.hasMatch() || match.captured(1) != prefix)
        return 0;
    return match.captured(2).toInt();
}

// The header that carries the MediaBrowser identity: Emby's API defines its own.
QByteArray identityHeader(bool emby)
{
    return emby ? QByteArrayLiteral("x-emby-authorization") : QByteArrayLiteral("authorization");
}

} // namespace

// Makes two seconds of a sine tone in the asked codec with ffmpeg and keeps the result for the
// life of the process, so later requests for that codec don't wait for the encoder. An unknown
// codec or a failed run gives an empty result, which route reports as a problem. Failures aren't
// kept, so the next request tries again.
MediaBrowserFake::Transcoded MediaBrowserFake::transcoded(const QString& codec)
{
    static QHash<QString, Transcoded> made;
    if (const auto it = made.constFind(codec); it != made.constEnd())
        return *it;
    static const QHash<QString, QPair<QStringList, QByteArray>> encoders{
        {QStringLiteral("mp3"), {{"-c:a", "libmp3lame", "-f", "mp3"}, "audio/mpeg"}},
        {QStringLiteral("aac"), {{"-c:a", "aac", "-f", "adts"}, "audio/aac"}},
        {QStringLiteral("opus"), {{"-c:a", "libopus", "-f", "ogg"}, "audio/ogg"}},
    };
    // The codec name from the request serves only as a key; the arguments ffmpeg gets come from
    // the table.
    const auto encoder = encoders.constFind(codec);
    if (encoder == encoders.constEnd())
        return {};
    QProcess ffmpeg;
    // The encoder's arguments stand between input and output because ffmpeg applies options to the
    // file named after them. "pipe:1" sends the audio to standard output, where it is collected
    // below.
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2"}
                                               + encoder->first + QStringList{"pipe:1"});
    // Blocks for up to a minute. waitForFinished also returns false when ffmpeg couldn't be
    // started, so a machine without it ends here too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    Transcoded result{ffmpeg.readAllStandardOutput(), encoder->second};
    made.insert(codec, result);
    return result;
}

MediaBrowserFake::MediaBrowserFake(bool emby) : m_emby(emby)
{
    // The movies section has another collection type, so isMusicSection turns it down and a song
    // list asked for under it is reported as a problem.
    views = QJsonArray{QJsonObject{{"Id", sectionId}, {"Name", "Music"}, {"CollectionType", "music"}},
                       QJsonObject{{"Id", "lib-movies"}, {"Name", "Movies"}, {"CollectionType", "movies"}}};
    scheduledTasks = QJsonArray{QJsonObject{{"Key", "RefreshLibrary"}, {"State", "Idle"},
                                            {"LastExecutionResult",
                                             QJsonObject{{"StartTimeUtc", "2024-03-05T10:00:00.0000000Z"}}}}};
    // The handler keeps a plain pointer to this object, which therefore has to outlive any request
    // m_http still delivers.
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

void MediaBrowserFake::generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist)
{
    // Only the counts are stored; songItem, albumItem and the other builders compute an item when
    // it is asked for, so a large library costs nothing until it is listed.
    m_songs = songs;
    m_albums = albums;
    m_artists = artists;
    m_playlists = playlists;
    m_perPlaylist = songsPerPlaylist;
}

bool MediaBrowserFake::isMusicSection(const QString& id) const
{
    for (const QJsonValue view : views)
        if (view[QStringLiteral("Id")].toString() == id && view[QStringLiteral("CollectionType")].toString() == QLatin1String("music"))
            return true;
    return false;
}

bool MediaBrowserFake::hasPicture(const QString& id) const
{
    // Songs have a picture only if listed in songsWithPicture, albums and artists unless listed in
    // withoutPicture, and other ids never. The size of the library isn't looked at, so picture
    // checks that itself.
    if (indexOf(id, "s") > 0)
        return songsWithPicture.contains(id);
    return (indexOf(id, "al") > 0 || indexOf(id, "ar") > 0) && !withoutPicture.contains(id);
}

namespace {

// "ImageTags" as the server sends it: the picture types an item has, each with its tag.
QJsonObject imageTags(bool has, const QString& id)
{
    // An item without a picture still carries the key, with an empty object as its value.
    return has ? QJsonObject{{"Primary", MediaBrowserFake::pictureTag(id)}} : QJsonObject{};
}

QByteArray pictureBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x7b, 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Builds song i, counted from 1. Songs are dealt to albums and artists in turn: with 3 albums,
// songs 1 to 4 land in albums 1, 2, 3 and 1. albumItem and inRequestedGenre repeat this formula,
// so a change here has to be made there too.
QJsonObject MediaBrowserFake::songItem(int i) const
{
    // Without albums the modulo would divide by zero, so the album becomes 0. Its id "al0" reads
    // back as 0 in indexOf and thus counts as having no picture.
    const int album = m_albums ? (i - 1) % m_albums + 1 : 0;
    const int artist = m_artists ? (i - 1) % m_artists + 1 : 0;
    const QString id = QStringLiteral("s%1").arg(i);
    const QString albumId = QStringLiteral("al%1").arg(album);
    // The values vary with i at different rhythms: the run time grows by one tick per song, the
    // year repeats after 20 songs and every fifth song is a favourite. Song 25 is thus a favourite
    // from 2005.
    QJsonObject song{{"Id", id},
            {"Name", namePrefix + QStringLiteral("Song %1").arg(i)},
            {"Album", namePrefix + QStringLiteral("Album %1").arg(album)},
            {"AlbumId", albumId},
            {"ImageTags", imageTags(hasPicture(id), id)},
            {"ArtistItems", QJsonArray{QJsonObject{{"Name", namePrefix + QStringLiteral("Artist %1").arg(artist)},
                                                   {"Id", QStringLiteral("ar%1").arg(artist)}}}},
            {"Type", "Audio"},
            {"RunTimeTicks", qint64(1800000000) + i},
            {"IndexNumber", i},
            {"ProductionYear", 2000 + i % 20},
            {"DateCreated", "2024-01-02T03:04:05.0000000Z"},
            {"UserData", userData(i % 5 == 0)},
            {"MediaSources", QJsonArray{QJsonObject{{"Id", QStringLiteral("ms%1").arg(i)}, {"Container", "flac"},
                                                    {"Bitrate", 900000}, {"Size", 30000000},
                                                    {"Path", QStringLiteral("/music/Album %1/%2.flac").arg(album).arg(i)}}}}};
    if (hasPicture(albumId))
        song.insert("AlbumPrimaryImageTag", pictureTag(albumId));
    return song;
}

QJsonObject MediaBrowserFake::albumItem(int i) const
{
    // The artist of the album's first song.
    const int artist = m_artists ? (i - 1) % m_artists + 1 : 0;
    // Song i is the first one dealt to album i, which is why the artist formula of songItem can
    // take the album's number. ChildCount below counts the songs dealt to the album: 10 songs over
    // 3 albums give (10 + 3 - 1) / 3 = 4 for album 1 and (10 + 3 - 3) / 3 = 3 for album 3.
    const QString id = QStringLiteral("al%1").arg(i);
    return {{"Id", id}, {"Name", namePrefix + QStringLiteral("Album %1").arg(i)}, {"ImageTags", imageTags(hasPicture(id), id)},
            {"ArtistItems", QJsonArray{QJsonObject{{"Name", namePrefix + QStringLiteral("Artist %1").arg(artist)},
                                                   {"Id", QStringLiteral("ar%1").arg(artist)}}}},
            {"ChildCount", m_albums ? (m_songs + m_albums - i) / m_albums : 0}, {"ProductionYear", 2000 + i % 20},
            {"DateCreated", "2024-01-02T03:04:05.0000000Z"}, {"UserData", userData(i % 4 == 0)}};
}

QJsonObject MediaBrowserFake::artistItem(int i) const
{
    const QString id = QStringLiteral("ar%1").arg(i);
    return {{"Id", id}, {"Name", namePrefix + QStringLiteral("Artist %1").arg(i)}, {"ImageTags", imageTags(hasPicture(id), id)},
            {"Overview", QStringLiteral("About artist %1").arg(i)}, {"UserData", userData(i % 3 == 0)}};
}

// Odd songs belong to genre g1 and even ones to g2; an album or artist belongs to a genre as soon
// as one of its songs does. With 6 songs in 3 albums, album 1 holds songs 1 and 4 and so is in
// both. A request without GenreIds lets everything through, an unknown genre nothing.
bool MediaBrowserFake::inRequestedGenre(const RecordedRequest& request, const QString& id) const
{
    if (!request.hasQuery("GenreIds"))
        return true;
    const QString genre = request.query("GenreIds");
    const int parity = genre == QLatin1String("g1") ? 1 : genre == QLatin1String("g2") ? 0 : -1;
    if (parity < 0)
        return false;
    const int album = indexOf(id, "al");
    const int artist = indexOf(id, "ar");
    for (int i = 1; i <= m_songs; ++i) {
        if (i % 2 != parity)
            continue;
        // Checking m_albums and m_artists before the modulo keeps an empty library from dividing
        // by zero.
        const bool holds = id == QStringLiteral("s%1").arg(i) || (album > 0 && m_albums && (i - 1) % m_albums + 1 == album)
                           || (artist > 0 && m_artists && (i - 1) % m_artists + 1 == artist);
        if (holds)
            return true;
    }
    return false;
}

// Gives the song at a playlist's entry, both counted from 1. Each playlist starts 7 songs after
// the one before and wraps at the end of the library: with 10 songs, playlist 2 starts at song 8
// and its fourth entry is song 1. An empty library gives 0.
int MediaBrowserFake::playlistEntrySong(int playlist, int entry) const
{
    return m_songs ? ((playlist - 1) * 7 + entry - 1) % m_songs + 1 : 0;
}

// The name comes from m_playlistNames once an edit has stored one there, else from the number. The
// item update in route compares its body with this object field by field, so a field added here
// becomes one that clients must send back.
QJsonObject MediaBrowserFake::playlistItem(int i) const
{
    // Fields of the user's own that an edit must leave as they are.
    return {{"Id", QStringLiteral("p%1").arg(i)}, {"Name", m_playlistNames.value(i, namePrefix + QStringLiteral("Playlist %1").arg(i))},
            {"ChildCount", qMin(m_perPlaylist, m_songs)}, {"DateCreated", "2024-01-02T03:04:05Z"},
            {"Overview", "For the road"}, {"Genres", QJsonArray{"Rock"}}, {"Tags", QJsonArray{"car"}},
            {"Studios", QJsonArray{QJsonObject{{"Name", "Home"}}}}, {"Taglines", QJsonArray{"Loud"}}, {"LockData", true}};
}

// Queues a reply under method and path, without the query. Several replies for one call are used
// up in the order they were added, one per request that route accepts.
void MediaBrowserFake::answerNext(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    m_next[QString::fromLatin1(method) + QLatin1Char(' ') + path].append(reply);
}

// Notes the fault with method and target and gives back a 400 with the same text. checkQuery calls
// it just for the note and drops the reply, leaving its caller to answer.
FakeReply MediaBrowserFake::problem(const RecordedRequest& request, const QString& text)
{
    m_problems << QString::fromLatin1(request.method) + QLatin1Char(' ') + QString::fromUtf8(request.target) + ": " + text;
    return FakeReply::text(text, 400);
}

// Compares the whole identity header, character by character, so another order or spacing of the
// parts fails. A failure isn't noted here; route decides what it means.
bool MediaBrowserFake::checkAuthorization(const RecordedRequest& request, bool signIn)
{
    QString expected = QStringLiteral("MediaBrowser Client=\"%1\", Device=\"%2\", DeviceId=\"%3\", Version=\"%4\"")
                           .arg(identity.client, identity.device, identity.deviceId, identity.version);
    const QString sent = QString::fromUtf8(request.header(identityHeader(m_emby)));
    // At sign-in a token isn't needed yet, but one left over from an earlier session may follow
    // the identity, whatever its value.
    if (signIn)
        return sent == expected || sent.startsWith(expected + QStringLiteral(", Token=\""));
    // Until a token is valid nothing passes here, not even the bare identity.
    return m_validToken && sent == expected + QStringLiteral(", Token=\"%1\"").arg(*m_validToken);
}

// Notes every fault instead of stopping at the first, so one request shows all its wrong keys at
// once. Keys in neither list are faults too, so a parameter newly sent by the client has to be
// added at the call in question.
bool MediaBrowserFake::checkQuery(const RecordedRequest& request, const QStringList& required, const QStringList& allowed)
{
    bool fine = true;
    for (const QString& key : request.queryKeys()) {
        if (!required.contains(key) && !allowed.contains(key)) {
            problem(request, QStringLiteral("unexpected query key \"%1\"").arg(key));
            fine = false;
        }
    }
    for (const QString& key : required) {
        if (!request.hasQuery(key)) {
            problem(request, QStringLiteral("missing query key \"%1\"").arg(key));
            fine = false;
        }
    }
    // The values a real server would refuse or misread.
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    // Keys are compared in lower case here because the calls spell them in different ways, such as
    // "StartIndex" and "startIndex". The lists above are matched with their exact case.
    for (const auto& [key, value] : request.queryItems) {
        const QString lower = key.toLower();
        bool wrong = false;
        if (lower == QLatin1String("userid"))
            wrong = value != userId;
        else if (lower == QLatin1String("startindex") || lower == QLatin1String("limit"))
            wrong = !whole.match(value).hasMatch();
        else if (lower == QLatin1String("sortorder"))
            wrong = value != QLatin1String("Ascending") && value != QLatin1String("Descending");
        else if (lower == QLatin1String("recursive"))
            wrong = value != QLatin1String("true");
        if (wrong) {
            problem(request, QStringLiteral("query value %1=%2").arg(key, value));
            fine = false;
        }
    }
    return fine;
}

// route runs first even when a reply is queued, so the request is still checked and its effects
// still happen: a 500 queued for "POST /Playlists" goes out although the new playlist has been
// counted.
FakeReply MediaBrowserFake::handle(const RecordedRequest& request)
{
    FakeReply reply = route(request);
    const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    // A reply of 400 or more from route wins and leaves the queue untouched, so a queued answer
    // can't hide a malformed request and waits for the next good one.
    if (reply.status < 400 && m_next.contains(key) && !m_next[key].isEmpty()) {
        reply = m_next[key].takeFirst();
        if (m_next[key].isEmpty())
            m_next.remove(key);
    }
    // Recorded after the swap, so the log holds what the client really got.
    m_replies.append(SentReply{request.method, request.path, reply.status, reply.body});
    return reply;
}

FakeReply MediaBrowserFake::page(const QJsonArray& all, const RecordedRequest& request, const QString& startKey,
                                 const QString& limitKey) const
{
    // The callback refers to the caller's array, which is enough since the other overload calls it
    // only before returning.
    return page(int(all.size()), [&all](int i) { return all.at(i).toObject(); }, request, startKey, limitKey);
}

// Calls itemAt, with indexes from 0, only for the items on the page. With a total of 10, a start
// of 8 and a limit of 5 it builds items 8 and 9 and still reports 10. A start past the end gives
// an empty list with the full total.
FakeReply MediaBrowserFake::page(int total, const std::function<QJsonObject(int)>& itemAt,
                                 const RecordedRequest& request, const QString& startKey, const QString& limitKey) const
{
    const int start = request.query(startKey).toInt();
    // Without a limit the page runs to the end of the list.
    const int limit = request.hasQuery(limitKey) ? request.query(limitKey).toInt() : total;
    QJsonArray items;
    for (int i = qMax(start, 0); i < total && items.size() < limit; ++i)
        items.append(itemAt(i));
    return FakeReply::json(QJsonDocument(listReply(items, total)));
}

FakeReply MediaBrowserFake::itemById(const QString& id) const
{
    if (const int i = indexOf(id, "s"); i > 0 && i <= m_songs)
        return FakeReply::json(QJsonDocument(songItem(i)));
    if (const int i = indexOf(id, "al"); i > 0 && i <= m_albums)
        return FakeReply::json(QJsonDocument(albumItem(i)));
    if (const int i = indexOf(id, "ar"); i > 0 && i <= m_artists)
        return FakeReply::json(QJsonDocument(artistItem(i)));
    // Playlists created through route are numbered on from the generated ones, so the upper bound
    // includes them.
    if (const int i = indexOf(id, "p"); i > 0 && i <= m_playlists + m_newPlaylists)
        return FakeReply::json(QJsonDocument(playlistItem(i)));
    return FakeReply::withStatus(404);
}

FakeReply MediaBrowserFake::picture(const RecordedRequest& request, const QString& id)
{
    if (!checkQuery(request, {}, {"tag", "fillHeight", "fillWidth", "maxHeight", "maxWidth", "quality"}))
        return FakeReply::withStatus(400);
    // hasPicture knows nothing of the library's size: in a library of 3 albums it would say yes to
    // "al99", which has to end as a 404.
    const bool known = (indexOf(id, "s") > 0 && indexOf(id, "s") <= m_songs)
        || (indexOf(id, "al") > 0 && indexOf(id, "al") <= m_albums) || (indexOf(id, "ar") > 0 && indexOf(id, "ar") <= m_artists);
    if (!known || !hasPicture(id))
        return FakeReply::withStatus(404);
    static const QByteArray bytes = pictureBytes();
    return FakeReply::ok(bytes, "image/png");
}

// Tells the item queries apart by their item type or, where none is sent, by their SortBy text.
// Each form has its own list of keys, and one that fits none of them is a problem.
FakeReply MediaBrowserFake::userItems(const RecordedRequest& request)
{
    // Jellyfin's playlist query spells this key with a small i while its song and album queries
    // use a capital, so both spellings are read for it.
    const QString types = request.query(m_emby || request.hasQuery("IncludeItemTypes") ? "IncludeItemTypes"
                                                                                       : "includeItemTypes");
    if (request.query("IncludeItemTypes") == QLatin1String("Audio")) {
        if (!checkQuery(request, {"IncludeItemTypes", "Recursive", "Fields", "StartIndex", "Limit", "ImageTypeLimit",
                                  "EnableImageTypes"},
                        QStringList{"SortBy", "SortOrder", "isFavorite", "SearchTerm", "Years", "ParentId", "ArtistIds"}
                            + (m_emby ? QStringList{"GenreIds"} : QStringList{})))
            return FakeReply::withStatus(400);
        const QString fields = m_emby ? kSongFields + ",ProductionYear" : kSongFields;
        if (request.query("Fields") != fields)
            return problem(request, "Fields " + request.query("Fields"));
        const QString parent = request.query("ParentId");
        // Songs can be listed under a music section or an album; with any other parent the request
        // itself is taken to be wrong.
        if (!parent.isEmpty() && !isMusicSection(parent) && indexOf(parent, "al") == 0)
            return problem(request, "songs under " + parent);
        // Without a search, genre or album, page fetches songs directly by index. It counts from 0
        // and songs count from 1, hence the i + 1.
        const QString search = request.query("SearchTerm");
        // The whole library builds only the page asked for: a sync walks hundreds of them.
        if ((parent.isEmpty() || isMusicSection(parent)) && search.isEmpty() && !request.hasQuery("GenreIds"))
            return page(m_songs, [this](int i) { return songItem(i + 1); }, request, "StartIndex", "Limit");
        // A filtered list is built in full before it is cut, because the total sent with each page
        // is the number of matches.
        QJsonArray all;
        for (int i = 1; i <= m_songs; ++i) {
            const QJsonObject song = songItem(i);
            if (!parent.isEmpty() && !isMusicSection(parent) && song["AlbumId"].toString() != parent)
                continue;
            // Matches any part of the name, so a search for "Song 1" also finds Song 10.
            if (!search.isEmpty() && !song["Name"].toString().contains(search, Qt::CaseInsensitive))
                continue;
            if (!inRequestedGenre(request, song["Id"].toString()))
                continue;
            all.append(song);
        }
        return page(all, request, "StartIndex", "Limit");
    }
    if (request.query("IncludeItemTypes") == QLatin1String("MusicAlbum")) {
        if (!checkQuery(request, {"SortBy", "SortOrder", "IncludeItemTypes", "Recursive", "Fields", "ImageTypeLimit",
                                  "EnableImageTypes", "StartIndex"},
                        {"Limit", "ParentId", "artistIds", "SearchTerm", "Years", "isFavorite", "GenreIds"}))
            return FakeReply::withStatus(400);
        QJsonArray all;
        for (int i = 1; i <= m_albums; ++i)
            if (inRequestedGenre(request, QStringLiteral("al%1").arg(i)))
                all.append(albumItem(i));
        return page(all, request, "StartIndex", "Limit");
    }
    if (types == QLatin1String("Playlist")) {
        // The two servers get different spellings of the same keys, and the limit key passed to
        // page below has to follow the same choice.
        const bool fine = m_emby ? checkQuery(request, {"sortBy", "sortOrder", "ParentId", "IncludeItemTypes", "Recursive",
                                                        "fields", "startIndex", "ImageTypeLimit", "EnableImageTypes"},
                                              {"Limit"})
                                 : checkQuery(request, {"sortBy", "sortOrder", "recursive", "includeItemTypes", "fields",
                                                        "startIndex", "mediaTypes"},
                                              {"limit"});
        if (!fine)
            return FakeReply::withStatus(400);
        // For Emby the ParentId key must be present but may be empty; if it has a value, it must
        // name a music section.
        if (m_emby && !request.query("ParentId").isEmpty() && !isMusicSection(request.query("ParentId")))
            return problem(request, "playlists under " + request.query("ParentId"));
        QJsonArray all;
        for (int i = 1; i <= m_playlists + m_newPlaylists; ++i)
            all.append(playlistItem(i));
        return page(all, request, "startIndex", m_emby ? "Limit" : "limit");
    }
    // The songs of one album. This query is known by its sort order and allows no paging keys, so
    // the whole list goes out at once.
    if (request.query("SortBy") == QLatin1String("ParentIndexNumber,IndexNumber,SortName")) {
        if (!checkQuery(request, {"ParentId", "Fields", "SortBy"}))
            return FakeReply::withStatus(400);
        QJsonArray all;
        for (int i = 1; i <= m_songs; ++i)
            if (songItem(i)["AlbumId"].toString() == request.query("ParentId"))
                all.append(songItem(i));
        return FakeReply::json(QJsonDocument(listReply(all, all.size())));
    }
    if (m_emby && request.query("SortBy") == QLatin1String("IsFolder,SortName")) {
        if (!checkQuery(request, {"ParentId", "EnableImageTypes", "ImageTypeLimit", "SortBy", "StartIndex", "Limit", "Fields"}))
            return FakeReply::withStatus(400);
        // A fixed mix of folders, songs and a video, the same under any ParentId, with songs
        // between the folders: the client has to go by Type and IsFolder, not by position.
        QJsonArray all{QJsonObject{{"Id", "f1"}, {"Name", "Rock"}, {"Type", "Folder"}, {"IsFolder", true}}};
        for (int i = 1; i <= qMin(2, m_songs); ++i)
            all.append(songItem(i));
        all.append(QJsonObject{{"Id", "f2"}, {"Name", "Jazz"}, {"Type", "Folder"}, {"IsFolder", true}});
        all.append(QJsonObject{{"Id", "v1"}, {"Name", "Clip"}, {"Type", "Video"}, {"IsFolder", false}});
        return page(all, request, "StartIndex", "Limit");
    }
    return problem(request, "unknown item query");
}

// Tries the calls in turn and returns at the first match, so their order matters. Sign-in, the
// subtitle stream and pictures stand before the authorization check because they come without the
// usual header and token. The GET calls follow, then the edits, and whatever matches nothing
// reaches the problem at the end.
FakeReply MediaBrowserFake::route(const RecordedRequest& request)
{
    const QString path = request.path;
    const QByteArray method = request.method;
    const QString users = QStringLiteral("/Users/") + userId;
    static const QRegularExpression kStream(QStringLiteral("^/Audio/([^/]+)/stream$"));
    static const QRegularExpression streamJs(QStringLiteral("^/Items/([^/]+)/([^/]+)/Subtitles/(\\d+)/Stream\\.js$"));
    static const QRegularExpression primaryPicture(QStringLiteral("^/Items/([^/]+)/Images/Primary$"));

    if (method == "POST" && path == QLatin1String("/Users/AuthenticateByName")) {
        if (!checkAuthorization(request, true))
            return problem(request, QString::fromLatin1(identityHeader(m_emby)) + " "
                                        + QString::fromUtf8(request.header(identityHeader(m_emby))));
        if (!request.queryKeys().isEmpty())
            return problem(request, "sign-in with a query");
        // QJsonObject returns its keys sorted, so the comparison below doesn't depend on the order
        // in which the client wrote them, but the expected list has to be in alphabetical order.
        const QJsonObject body = request.json().object();
        if (body.keys() != QStringList{"Pw", "Username"})
            return problem(request, "sign-in body " + QString::fromUtf8(request.body));
        // Wrong credentials are a well-formed request, so they get a 401 and aren't noted as a
        // problem.
        if (body["Username"].toString() != username || body["Pw"].toString() != password)
            return FakeReply::text("Invalid username or password", 401);
        // Tokens are numbered tok1, tok2 and so on. Only one is valid at a time, so signing in
        // again makes the previous one stale.
        ++m_signIns;
        m_validToken = QStringLiteral("tok%1").arg(m_signIns);
        return FakeReply::json(QJsonDocument(QJsonObject{{"AccessToken", *m_validToken},
                                                         {"User", QJsonObject{{"Id", userId}, {"Name", username}}}}));
    }

    if (const auto match = streamJs.match(path); m_emby && method == "GET" && match.hasMatch()) {
        // This call carries its identity and token in the query, so a client that also sends a
        // header is reported.
        if (request.hasHeader("authorization") || request.hasHeader(identityHeader(true)))
            return problem(request, "subtitle stream with an authorization header");
        // Emby reads the identity only under its own names; the authorization header's pieces
        // ("MediaBrowser Client", "Device", ...) are unknown keys to it.
        if (!checkQuery(request, {"X-Emby-Client", "X-Emby-Device-Name", "X-Emby-Device-Id", "X-Emby-Client-Version", "api_key"}))
            return FakeReply::withStatus(400);
        if (request.query("X-Emby-Client") != identity.client || request.query("X-Emby-Device-Name") != identity.device
            || request.query("X-Emby-Device-Id") != identity.deviceId
            || request.query("X-Emby-Client-Version") != identity.version)
            return problem(request, "subtitle stream identity");
        if (!m_validToken || request.query("api_key") != *m_validToken)
            return FakeReply::text("Unauthorized", 401);
        return FakeReply::json(QJsonDocument(QJsonObject{{"TrackEvents", trackEvents}}));
    }

    // Pictures are served to anyone who names them, signed in or not.
    if (const auto match = primaryPicture.match(path); (method == "GET" || method == "HEAD") && match.hasMatch())
        return picture(request, match.captured(1));

    if (!checkAuthorization(request, false)) {
        const QString sent = QString::fromUtf8(request.header(identityHeader(m_emby)));
        // A header with some token gets a plain 401, the case a client should meet by signing in
        // again: after a second sign-in, tok1 ends here. A header without a token is a client
        // mistake and is noted as a problem.
        if ((m_validToken && sent.contains(QStringLiteral(", Token=\""))) || (!m_validToken && sent.contains("Token=")))
            return FakeReply::text("Unauthorized", 401);  // a stale token
        return problem(request, "authorization " + sent);
    }

    // The comma expression notes the problem and then yields false; the caller still picks the
    // reply.
    auto noQuery = [&] { return request.queryKeys().isEmpty() || (problem(request, "unexpected query"), false); };

    if (method == "GET") {
        if (path == QLatin1String("/System/Ping"))
            return FakeReply::text(m_emby ? "Emby Server" : "Jellyfin Server");
        if (path == QLatin1String("/System/Info"))
            return noQuery() ? FakeReply::json(QJsonDocument(QJsonObject{{"Version", serverVersion}}))
                             : FakeReply::withStatus(400);
        // The tasks go out bare, without the envelope of listReply.
        if (path == QLatin1String("/ScheduledTasks")) {
            if (!noQuery())
                return FakeReply::withStatus(400);
            return FakeReply::json(QJsonDocument::fromVariant(scheduledTasks.toVariant()).toJson(QJsonDocument::Compact));
        }
        if (!m_emby && path == QLatin1String("/UserViews"))
            return checkQuery(request, {"userId"}) && request.query("userId") == userId
                ? FakeReply::json(QJsonDocument(listReply(views, views.size())))
                : problem(request, "views of another user");
        if (m_emby && path == users + "/Views") {
            // The definition's flag for channels and other outside content, which hold no library.
            if (!checkQuery(request, {"IncludeExternalContent"}))
                return FakeReply::withStatus(400);
            if (request.query("IncludeExternalContent") != QLatin1String("false"))
                return problem(request, "views with outside content");
            return FakeReply::json(QJsonDocument(listReply(views, views.size())));
        }
        // The exact path is the list; with an id after it, the next test serves the single item.
        // The 7 there is the length of "/Items/", so what remains is the id.
        if (path == users + "/Items")
            return userItems(request);
        if (path.startsWith(users + "/Items/"))
            return noQuery() ? itemById(path.mid(users.size() + 7)) : FakeReply::withStatus(400);
        if (path == QLatin1String("/Artists")) {
            if (!checkQuery(request, {"SortBy", "SortOrder", "Recursive", "Fields", "ImageTypeLimit", "StartIndex",
                                      "EnableImageTypes", "userId"},
                            QStringList{"Limit", "ParentId", "SearchTerm", "isFavorite"}
                                + (m_emby ? QStringList{"GenreIds"} : QStringList{})))
                return FakeReply::withStatus(400);
            QJsonArray all;
            for (int i = 1; i <= m_artists; ++i)
                if (inRequestedGenre(request, QStringLiteral("ar%1").arg(i)))
                    all.append(artistItem(i));
            return page(all, request, "StartIndex", "Limit");
        }
        // The two genres are fixed, and inRequestedGenre knows them by these ids. A third one
        // added here would match no song until it is handled there.
        if (path == QLatin1String("/Genres")) {
            if (!checkQuery(request, {"SortBy", "SortOrder", "Recursive", "StartIndex", "userId", "ParentId",
                                      m_emby ? "IncludeItemTypes" : "Fields"}))
                return FakeReply::withStatus(400);
            return FakeReply::json(QJsonDocument(listReply(
                {QJsonObject{{"Id", "g1"}, {"Name", "Rock"}}, QJsonObject{{"Id", "g2"}, {"Name", "Jazz"}}}, 2)));
        }
        if (path.startsWith("/Playlists/") && path.endsWith("/Items")) {
            if (!checkQuery(request, {"fields", "userId", "startIndex", "limit"}))
                return FakeReply::withStatus(400);
            // Section 2 is the id: "/Playlists/p2/Items" splits at the slashes into an empty part,
            // "Playlists", "p2" and "Items".
            const int playlist = indexOf(path.section(QLatin1Char('/'), 2, 2), "p");
            if (playlist < 1 || playlist > m_playlists + m_newPlaylists)
                return FakeReply::withStatus(404);
            // Capping the length at the number of songs keeps a song from appearing twice in a
            // playlist, and agrees with the ChildCount of playlistItem.
            return page(
                qMin(m_perPlaylist, m_songs),
                [this, playlist](int i) {
                    QJsonObject song = songItem(playlistEntrySong(playlist, i + 1));
                    // The entry id names a position in the playlist, not the song, so a client
                    // that mixes up the two sends recognisably wrong ids.
                    song.insert("PlaylistItemId", QStringLiteral("e%1").arg(i + 1));
                    return song;
                },
                request, "startIndex", "limit");
        }
        if (path.startsWith("/Items/") && path.endsWith("/Similar")) {
            if (!checkQuery(request, {"Limit", "Fields", "userId"}))
                return FakeReply::withStatus(400);
            // The answer is the first two songs whatever item was asked about; the artist call
            // below does the same with artists.
            QJsonArray all;
            for (int i = 1; i <= qMin(2, m_songs); ++i)
                all.append(songItem(i));
            return FakeReply::json(QJsonDocument(listReply(all, all.size())));
        }
        if (path.startsWith("/Artists/") && path.endsWith("/Similar")) {
            if (!checkQuery(request, {"limit", "Fields"}))
                return FakeReply::withStatus(400);
            QJsonArray all;
            for (int i = 1; i <= qMin(2, m_artists); ++i)
                all.append(artistItem(i));
            return FakeReply::json(QJsonDocument(listReply(all, all.size())));
        }
        // Serves streamAudio for the untouched file and a real encoded tone for a transcoded one.
        // "static" decides which, and with it which keys are required; both together are refused
        // as an unexpected key.
        if (const auto match = kStream.match(path); match.hasMatch()) {
            const int song = indexOf(match.captured(1), "s");
            if (song < 1 || song > m_songs)
                return FakeReply::withStatus(404);
            // Emby's definition requires the container of every stream, the untouched file's too.
            const QStringList codec = request.hasQuery("static") ? QStringList{"static"} : QStringList{"audioCodec", "audioBitRate"};
            if (!checkQuery(request, m_emby ? codec + QStringList{"Container", "MediaSourceId"} : codec))
                return FakeReply::withStatus(400);
            if (request.hasQuery("static") && request.query("static") != QLatin1String("true"))
                return problem(request, "static=" + request.query("static"));
            if (m_emby && request.query("Container").isEmpty())
                return problem(request, "an empty Container");
            if (request.hasQuery("static"))
                return FakeReply::ok(streamAudio, streamContentType);
            const QString asked = request.query("audioCodec");
            // Emby's container has to repeat the codec name, so "opus" goes with "opus", not with
            // "ogg".
            if (m_emby && request.query("Container") != asked)
                return problem(request, "container " + request.query("Container") + " for codec " + asked);
            // The first request for a codec waits here while ffmpeg runs. An empty result means an
            // unknown codec or a failed run, and both are noted.
            const Transcoded audio = transcoded(asked);
            if (audio.audio.isEmpty())
                return problem(request, "no transcoder for audioCodec=" + asked);
            return FakeReply::ok(audio.audio, audio.contentType);
        }
        if (!m_emby && path.startsWith("/Audio/") && path.endsWith("/Lyrics"))
            return noQuery() ? FakeReply::json(QJsonDocument(QJsonObject{{"Lyrics", lyricLines}}))
                             : FakeReply::withStatus(400);
    }

    // Emby's API definition answers its edits with 200, Jellyfin with 204.
    const FakeReply edited = FakeReply::withStatus(m_emby ? 200 : 204);
    // Emby takes everything in the query and an empty body, Jellyfin everything in the body and no
    // query; either one sent the other's form is a problem.
    if (method == "POST" && path == QLatin1String("/Playlists")) {
        if (m_emby) {
            if (!checkQuery(request, {"Name", "Ids", "MediaType"}) || !request.body.isEmpty())
                return problem(request, "create query or body");
        } else {
            const QJsonObject body = request.json().object();
            if (!request.queryKeys().isEmpty() || body.keys() != QStringList{"Ids", "MediaType", "Name", "UserId"}
                || body["UserId"].toString() != userId || !body["Ids"].isArray())
                return problem(request, "create body " + QString::fromUtf8(request.body));
        }
        // Counting the playlist is all it takes to create it: with 3 generated ones the first new
        // id is p4, and playlistItem builds it like the rest. The name and songs sent aren't
        // stored.
        ++m_newPlaylists;
        return FakeReply::json(QJsonDocument(QJsonObject{{"Id", QStringLiteral("p%1").arg(m_playlists + m_newPlaylists)}}));
    }
    // Adding and removing songs is checked and acknowledged but changes nothing: the entries still
    // come from playlistEntrySong.
    if (path.startsWith("/Playlists/") && path.endsWith("/Items")) {
        if (method == "POST") {
            if (!checkQuery(request, {"Ids", "UserId"}) || !request.body.isEmpty())
                return problem(request, "add songs");
            if (!m_emby)
                return edited;
            // Emby's definition answers the add with an AddToPlaylistResult.
            int added = 0;
            // Each comparison adds 1 or 0, so only songs of the library count: "s1,s99,al2" gives
            // 1 in a library of 10 songs.
            for (const QString& id : request.query("Ids").split(QLatin1Char(','), Qt::SkipEmptyParts))
                added += indexOf(id, "s") > 0 && indexOf(id, "s") <= m_songs;
            return FakeReply::json(QJsonDocument(
                QJsonObject{{"Id", path.section(QLatin1Char('/'), 2, 2)}, {"ItemAddedCount", added}}));
        }
        if (method == "DELETE")
            return checkQuery(request, {"entryIds"}) ? edited : FakeReply::withStatus(400);
    }
    if (!m_emby && method == "POST" && path.startsWith("/Playlists/")) {
        // Jellyfin's playlist update takes only what changes.
        const int playlist = indexOf(path.mid(11), "p");
        if (playlist < 1 || playlist > m_playlists + m_newPlaylists)
            return FakeReply::withStatus(404);
        const QJsonObject body = request.json().object();
        const QStringList allowed{"Name", "Ids", "Users", "IsPublic"};
        if (!request.queryKeys().isEmpty() || body.isEmpty())
            return problem(request, "playlist update body " + QString::fromUtf8(request.body));
        for (const QString& key : body.keys())
            if (!allowed.contains(key))
                return problem(request, "playlist update key " + key);
        // Of the allowed keys only the name has an effect. It may be absent, but if sent it must
        // be a non-empty string.
        if (body.contains("Name")) {
            if (!body["Name"].isString() || body["Name"].toString().isEmpty())
                return problem(request, "playlist update name " + QString::fromUtf8(request.body));
            m_playlistNames[playlist] = body["Name"].toString();
        }
        return edited;
    }
    // Renames a playlist by sending the whole item back, so the client has to read it first and
    // return it with just the name changed.
    if (method == "POST" && path.startsWith("/Items/")) {
        // The item update assigns every field it is sent: what it leaves out or blanks is wiped.
        const QJsonObject body = request.json().object();
        const int playlist = indexOf(path.mid(7), "p");
        if (!request.queryKeys().isEmpty() || playlist < 1 || playlist > m_playlists + m_newPlaylists)
            return problem(request, "item update of " + path);
        const QJsonObject current = playlistItem(playlist);
        // A field missing from the body reads as undefined, which differs from any stored value,
        // so leaving one out is caught like changing it. Fields the item doesn't have are ignored.
        for (auto it = current.begin(); it != current.end(); ++it)
            if (it.key() != QLatin1String("Name") && body.value(it.key()) != it.value())
                return problem(request, "item update would change " + it.key());
        if (!body["Name"].isString() || body["Name"].toString().isEmpty())
            return problem(request, "item update name " + QString::fromUtf8(request.body));
        // playlistItem reads the name from here, so later lists and single items show it.
        m_playlistNames[playlist] = body["Name"].toString();
        return edited;
    }
    // Deleting is acknowledged without removing anything; the item can still be fetched
    // afterwards.
    if (method == "DELETE" && path.startsWith("/Items/"))
        return noQuery() ? edited : FakeReply::withStatus(400);
    if (method == "DELETE" && path == QLatin1String("/Items"))
        return checkQuery(request, {"Ids"}) ? edited : FakeReply::withStatus(400);
    // The reply reflects the method, true for POST and false for DELETE. The flag isn't stored, so
    // the items keep the favourites that follow from their numbers.
    if (path.startsWith(users + "/FavoriteItems/") && (method == "POST" || method == "DELETE"))
        return noQuery() && request.body.isEmpty()
            ? FakeReply::json(QJsonDocument(QJsonObject{{"IsFavorite", method == "POST"}}))
            : problem(request, "favourite");
    if (method == "POST" && path.startsWith(users + "/PlayedItems/"))
        return checkQuery(request, {"datePlayed"}) && request.body.isEmpty() ? FakeReply::json("{}")
                                                                             : problem(request, "play report");
    // Calls for the other kind of server end here too, such as "/UserViews" when playing Emby, as
    // do GET calls that matched nothing above.
    return problem(request, "unknown call");
}

} // namespace velorin::test
