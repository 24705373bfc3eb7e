/*
 * Plays the server side of the Audio Station web API for tests, over a library that is computed
 * instead of stored. The HTTP server hands requests to one handler, which checks path, HTTP
 * method, API, version and parameters, then passes on to the sign-in, the audio stream or the
 * library. A request of the wrong shape is noted as a problem and answered with 400, so a test can
 * see what the client got wrong. A sign-in has to succeed before library or media calls do, as it
 * sets the session they are checked against. Songs, albums and artists follow from their 1-based
 * numbers; only ratings and playlist changes are remembered.
 */
#include "fakes/audio_station/fake_dsm.h"

#include <QJsonDocument>

#include <algorithm>

namespace velorin::test {

namespace {

using Params = QList<QPair<QString, QString>>;

// What one API method takes: its HTTP method ("*" for either) and parameter names.
struct CallShape {
    // Each name in required must be present and those in allowed may be. Anything else is refused,
    // apart from api, method and version, which checkParams() accepts for each call.
    QByteArray httpMethod;
    QStringList required;
    QStringList allowed;
};

// Keys are the API name without kPrefix, a dot and the method, as apiCall() puts them together.
// The table is built at the first call and lives on, so iterators into it stay valid.
const QHash<QString, CallShape>& callShapes()
{
    // Stream and Cover calls list "_sid" as required because they carry the session in the
    // address; the other calls prove it with cookies. A new call needs an entry here as well as a
    // branch in library().
    static const QHash<QString, CallShape> shapes{
        {"Info.getinfo", {"GET", {}, {}}},
        {"Song.list", {"*", {"library", "additional", "sort_by", "sort_direction"},
                       {"offset", "limit", "album", "album_artist", "filter", "rating_filter", "genre"}}},
        {"Song.getinfo", {"GET", {"library", "id", "additional"}, {}}},
        {"Song.setrating", {"POST", {"id", "rating"}, {}}},
        {"Album.list", {"POST", {"sort_by", "sort_direction", "library", "additional", "offset"},
                        {"limit", "artist", "filter", "genre"}}},
        {"Artist.list", {"POST", {"additional", "sort_by", "sort_direction", "offset"}, {"limit", "filter", "genre"}}},
        {"Search.list", {"POST", {"keyword", "sort_by", "sort_direction", "offset"}, {"limit", "library", "additional"}}},
        {"Genre.list", {"POST", {"library", "offset", "sort_by", "sort_direction"}, {}}},
        {"Playlist.list", {"GET", {"library", "offset"}, {"limit"}}},
        {"Playlist.getinfo", {"GET", {"library", "id", "additional", "sort_direction", "limit", "offset"}, {}}},
        {"Playlist.create", {"POST", {"name", "library"}, {}}},
        {"Playlist.delete", {"POST", {"id"}, {}}},
        {"Playlist.updatesongs", {"POST", {"offset", "limit", "id", "songs"}, {}}},
        {"Playlist.rename", {"POST", {"id", "new_name"}, {}}},
        {"Folder.list", {"POST", {"library", "limit", "offset", "additional", "sort_by", "sort_direction"}, {"id"}}},
        {"Lyrics.getlyrics", {"POST", {"id"}, {}}},
        {"LyricsSearch.searchlyrics", {"POST", {"title", "artist", "limit", "additional"}, {}}},
        {"Stream.stream", {"GET", {"id", "_sid"}, {}}},
        {"Stream.transcode", {"GET", {"id", "_sid", "format", "bitrate"}, {}}},
        {"Cover.getsongcover", {"GET", {"library", "id", "_sid"}, {}}},
        {"Cover.getcover", {"GET", {"library", "_sid"}, {"album_name", "album_artist_name", "artist_name"}}},
    };
    return shapes;
}

const QString kPrefix = QStringLiteral("SYNO.AudioStation.");
const QString kSongAdditional = QStringLiteral("song_tag,song_audio,song_rating");

// A repeated key keeps its last value and the order is lost. Checks for duplicates or order
// therefore work on the Params list, not on this hash.
QHash<QString, QString> toHash(const Params& params)
{
    QHash<QString, QString> hash;
    for (const auto& [key, value] : params)
        hash.insert(key, value);
    return hash;
}

// Splits a Cookie header into its "name=value" pieces: "id=sid-1; smid=m1" gives "id=sid-1" and
// "smid=m1". Empty pieces, as after a trailing semicolon, are dropped.
QStringList cookiePairs(const QByteArray& header)
{
    QStringList pairs;
    for (const QByteArray& part : header.split(';')) {
        const QString pair = QString::fromUtf8(part.trimmed());
        if (!pair.isEmpty())
            pairs.append(pair);
    }
    return pairs;
}

// One page of `count` entries from "offset" and "limit" (all the rest without a limit).
QJsonArray pageOf(int count, const std::function<QJsonObject(int)>& entryAt, const QHash<QString, QString>& params)
{
    const int offset = params.value(QStringLiteral("offset"), QStringLiteral("0")).toInt();
    const int limit = params.contains(QStringLiteral("limit")) ? params.value(QStringLiteral("limit")).toInt() : count;
    QJsonArray page;
    // Positions count from 0 here, while library numbers count from 1. With 25 entries, offset 20
    // and limit 10 the page holds positions 20 to 24; an offset past the end gives an empty page.
    for (int i = qMax(0, offset); i < count && i < offset + limit; ++i)
        page.append(entryAt(i));
    return page;
}

} // namespace

// Registers the served APIs. Each one's version is both the maxVersion that apiInfo() announces
// and the only version apiCall() accepts.
FakeDsm::FakeDsm()
{
    const auto as = [](const char* name, const char* path, int version) {
        // Turns "Song", "song.cgi" and 3 into the key "SYNO.AudioStation.Song", served at
        // "AudioStation/song.cgi" in version 3.
        return qMakePair(kPrefix + QLatin1String(name), Api{QStringLiteral("AudioStation/") + QLatin1String(path), version});
    };
    for (const auto& [name, api] : {as("Info", "info.cgi", 1), as("Song", "song.cgi", 3), as("Album", "album.cgi", 3),
                                    as("Artist", "artist.cgi", 3), as("Genre", "genre.cgi", 3),
                                    as("Playlist", "playlist.cgi", 2), as("Folder", "folder.cgi", 2),
                                    as("Search", "search.cgi", 1), as("Lyrics", "lyrics.cgi", 2),
                                    as("LyricsSearch", "lyrics_search.cgi", 2), as("Stream", "stream.cgi", 2),
                                    as("Cover", "cover.cgi", 1)})
        m_apis.insert(name, api);
    m_apis.insert(QStringLiteral("SYNO.API.Auth"), Api{QStringLiteral("auth.cgi"), 6});
    m_apis.insert(QStringLiteral("SYNO.API.Info"), Api{QStringLiteral("query.cgi"), 1});
    // The handler keeps a pointer to this object, which must stay at its address for as long as
    // the server can call it.
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

// Only counts are stored, so even a huge library costs nothing to set up. Earlier ratings and
// playlist changes are dropped, while the session, the recorded calls and the noted problems stay.
void FakeDsm::generateLibrary(int songs, int albums, int artists, int playlists, int songsPerPlaylist)
{
    m_songs = songs;
    // Albums and artists are divisors in songText() and albumEntry(), so neither may be 0.
    m_albums = qMax(1, albums);
    m_artists = qMax(1, artists);
    m_playlists = playlists;
    m_perPlaylist = songsPerPlaylist;
    m_ratings.clear();
    m_playlistEdits.clear();
    m_playlistNames.clear();
}

// Builds the JSON of one song from its 1-based number, with no lookup besides the rating. The text
// must stay valid JSON, since songEntry() parses it and would turn a broken one into an empty
// object.
QByteArray FakeDsm::songText(int index) const
{
    // Written as text: the fake serves a hundred thousand of these and must not be what a
    // benchmark of the client measures. Every name is plain ASCII, so nothing needs escaping.
    const int album = (index - 1) % m_albums + 1;
    // Songs are dealt round the albums, and albums round the artists. With 10 albums and 4
    // artists, song 37 falls on album 7 ((37 - 1) % 10 + 1), artist 3 ((7 - 1) % 4 + 1) and track
    // 4 (36 / 10 + 1).
    const int artist = (album - 1) % m_artists + 1;
    // A rating set by Song.setrating wins, even one of 0. Otherwise every fifth song has 5 and the
    // others 0.
    const int rating = m_ratings.value(index, index % 5 == 0 ? 5 : 0);
    const QByteArray a = QByteArray::number(album);
    const QByteArray r = QByteArray::number(artist);
    const QByteArray i = QByteArray::number(index);
    return R"({"id":"music_)" + i + R"(","title":"Song )" + i + R"(","path":"/music/Artist )" + r + "/Album " + a + "/" + i
        + R"(.mp3","type":"file","additional":{"song_tag":{"album":"Album )" + a + R"(","artist":"Artist )" + r
        + R"(","album_artist":"Artist )" + r + R"(","disc":1,"track":)" + QByteArray::number((index - 1) / m_albums + 1)
        + R"(,"year":)" + QByteArray::number(2000 + album % 20) + R"(,"genre":"Genre )" + QByteArray::number(album % 5 + 1)
        + R"(","rg_track_gain":"-6.5"},"song_audio":{"bitrate":320000,"channel":2,"container":"mp3","duration":180,)"
        + R"("filesize":7200000,"frequency":44100},"song_rating":{"rating":)" + QByteArray::number(rating) + "}}}";
}

// Parsing the text keeps filtered answers the same as the unfiltered list, which sends the text
// directly.
QJsonObject FakeDsm::songEntry(int index) const { return QJsonDocument::fromJson(songText(index)).object(); }

// Artist and year use the same formulas as songText() does for a song on this album. Change both
// together, or an album and its songs will disagree.
QJsonObject FakeDsm::albumEntry(int index) const
{
    const QString artist = QStringLiteral("Artist %1").arg((index - 1) % m_artists + 1);
    return {{"name", QStringLiteral("Album %1").arg(index)}, {"album_artist", artist}, {"display_artist", artist},
            {"year", 2000 + index % 20}, {"additional", QJsonObject{{"avg_rating", QJsonObject{{"rating", 0}}}}}};
}

QJsonObject FakeDsm::artistEntry(int index) const
{
    return {{"name", QStringLiteral("Artist %1").arg(index)},
            {"additional", QJsonObject{{"avg_rating", QJsonObject{{"rating", 0}}}}}};
}

// An edited list wins even when it is empty. Otherwise list n is a run of consecutive songs
// starting at 7 * (n - 1) + 1: with 10 songs per list, list 1 holds 1 to 10 and list 2 holds 8 to
// 17, so neighbours share songs.
QList<int> FakeDsm::playlistSongs(int index) const
{
    if (m_playlistEdits.contains(index))
        return m_playlistEdits.value(index);
    QList<int> songs;
    for (int k = 0; k < m_perPlaylist; ++k) {
        const int song = 7 * (index - 1) + 1 + k;
        // Numbers past the end of the library are left out, so late lists can be short or empty.
        if (song <= m_songs)
            songs.append(song);
    }
    return songs;
}

QJsonObject FakeDsm::playlistEntry(int index) const
{
    return {{"id", QStringLiteral("playlist_personal_normal/%1").arg(index)},
            {"name", m_playlistNames.value(index, QStringLiteral("List %1").arg(index))},
            {"library", "personal"},
            {"type", "normal"}};
}

// Takes the API name without its prefix, such as "Song", and returns the parameters of each
// matching call in the order they came. Calls refused for a missing session or given a queued
// answer are included; those of a wrong shape are not.
QList<QList<QPair<QString, QString>>> FakeDsm::calls(const QString& api, const QString& method) const
{
    QList<Params> found;
    for (const auto& [key, params] : m_calls)
        if (key == api + QLatin1Char('.') + method)
            found.append(params);
    return found;
}

// API queries are answered before anything is added to m_calls, so they are counted at the HTTP
// server by path.
int FakeDsm::apiInfoQueries() const { return m_http.requestCount(QStringLiteral("/webapi/query.cgi")); }

// Queues a reply for one call, under the API name without prefix. Replies are used once each, in
// the order added, and then normal answers resume. A queued reply stands in for library(), so a
// Playlist.create answered this way creates nothing.
void FakeDsm::answerNext(const QString& api, const QString& method, const FakeReply& reply)
{
    m_next[api + QLatin1Char('.') + method].append(reply);
}

FakeReply FakeDsm::success(const QJsonObject& data)
{
    return FakeReply::json(QJsonDocument(QJsonObject{{"success", true}, {"data", data}}));
}

// The code goes into the JSON body and the status into the HTTP response; the two are independent.
FakeReply FakeDsm::failure(int code, int status)
{
    return FakeReply::json(QJsonDocument(QJsonObject{{"success", false}, {"error", QJsonObject{{"code", code}}}}), status);
}

// Notes what is wrong with a request and gives the 400 to answer it with. checkParams() uses it
// for the note alone and leaves the reply to apiCall().
FakeReply FakeDsm::problem(const RecordedRequest& request, const QString& text)
{
    m_problems.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path + QStringLiteral(": ") + text);
    return FakeReply::withStatus(400);
}

QJsonObject FakeDsm::apiInfo() const
{
    QJsonObject info;
    for (auto it = m_apis.begin(); it != m_apis.end(); ++it) {
        // An unlisted API is missing from this answer, and apiCall() refuses it as unknown too.
        if (m_unlisted.contains(it.key()))
            continue;
        // minVersion says 1, but apiCall() takes only the version given as maxVersion, so a client
        // that picks a lower one is noted as a problem.
        info.insert(it.key(), QJsonObject{{"path", it->path}, {"minVersion", 1}, {"maxVersion", it->version},
                                          {"requestFormat", "JSON"}});
    }
    return info;
}

// Works on the list, where a key sent twice is still visible. It stops at the first fault, so one
// bad request leaves one note.
bool FakeDsm::checkParams(const RecordedRequest& request, const QString& call, const Params& params,
                          const QStringList& required, const QStringList& allowed)
{
    const QStringList common{QStringLiteral("api"), QStringLiteral("method"), QStringLiteral("version")};
    QStringList seen;
    for (const auto& [key, value] : params) {
        if (seen.contains(key)) {
            problem(request, call + QStringLiteral(": \"") + key + QStringLiteral("\" twice"));
            return false;
        }
        seen.append(key);
        if (!common.contains(key) && !required.contains(key) && !allowed.contains(key)) {
            problem(request, call + QStringLiteral(": unexpected \"") + key + QLatin1Char('"'));
            return false;
        }
    }
    for (const QString& key : required) {
        if (!seen.contains(key)) {
            problem(request, call + QStringLiteral(": missing \"") + key + QLatin1Char('"'));
            return false;
        }
    }
    return true;
}

// Tells whether the request proves the current session. Before the first sign-in nothing does;
// afterwards each pair set at sign-in must come back, in whatever order, and extra cookies do no
// harm.
bool FakeDsm::sessionCookiesSent(const RecordedRequest& request) const
{
    if (m_sid.isEmpty())
        return false;
    const QStringList sent = cookiePairs(request.header("cookie"));
    // Once did is set it has to be sent as a cookie too, whether or not the sign-in answer
    // contained it.
    if (!did.isEmpty() && !sent.contains(QStringLiteral("did=") + did))
        return false;
    return std::all_of(m_sessionPairs.begin(), m_sessionPairs.end(),
                       [&](const QString& pair) { return sent.contains(pair); });
}

// Entry point for requests: answers the ping itself and passes web-API paths on to apiCall().
FakeReply FakeDsm::handle(const RecordedRequest& request)
{
    if (request.path == QLatin1String("/webman/pingpong.cgi")) {
        if (request.query(QStringLiteral("quickconnect")) != QLatin1String("true"))
            return problem(request, QStringLiteral("the ping lacks quickconnect=true"));
        return FakeReply::json(QJsonDocument(QJsonObject{{"boot_done", true}, {"success", true}, {"ezid", "e1"}}));
    }
    if (!request.path.startsWith(QLatin1String("/webapi/")))
        return problem(request, QStringLiteral("not a web-API path"));
    // Leaves the form that Api::path has: "/webapi/AudioStation/song.cgi" becomes
    // "AudioStation/song.cgi".
    QString path = request.path.mid(int(qstrlen("/webapi/")));
    // The transcoder's address carries a file name behind the API path.
    if (path.startsWith(QLatin1String("AudioStation/stream.cgi/")))
        path = QStringLiteral("AudioStation/stream.cgi");
    return apiCall(request, path);
}

// Checks run from the general to the particular: HTTP form, API, path and version, then the two
// session-free APIs, then the call's shape, and the session last. A malformed call is thus noted
// as a problem even when nobody is signed in.
FakeReply FakeDsm::apiCall(const RecordedRequest& request, const QString& path)
{
    const bool post = request.method == "POST";
    if (!post && request.method != "GET")
        return problem(request, QStringLiteral("unexpected HTTP method"));
    if (post && !request.rawQuery.isEmpty())
        return problem(request, QStringLiteral("a POST carries its parameters in the body, not the query"));
    if (!post && !request.body.isEmpty())
        return problem(request, QStringLiteral("a GET with a body"));
    const Params params = post ? request.formItems() : request.queryItems;
    const QHash<QString, QString> values = toHash(params);
    const QString apiName = values.value(QStringLiteral("api"));
    const auto api = m_apis.constFind(apiName);
    if (api == m_apis.constEnd() || m_unlisted.contains(apiName))
        return problem(request, QStringLiteral("unknown API \"") + apiName + QLatin1Char('"'));
    if (api->path != path)
        return problem(request, apiName + QStringLiteral(" is not served at ") + path);
    // Compared as text, so a missing version fails as well.
    if (values.value(QStringLiteral("version")) != QString::number(api->version))
        return problem(request, apiName + QStringLiteral(" asked in version ") + values.value(QStringLiteral("version")));
    const QString method = values.value(QStringLiteral("method"));

    if (apiName == QLatin1String("SYNO.API.Info")) {
        if (post || method != QLatin1String("query") || values.value(QStringLiteral("query")) != QLatin1String("all"))
            return problem(request, QStringLiteral("the API query is GET method=query&query=all"));
        // This query needs no session, and a client that sends cookies along with it is reported.
        if (request.hasHeader("cookie"))
            return problem(request, QStringLiteral("the API query carries cookies"));
        return success(apiInfo());
    }
    // The header must match exactly; one with a charset added would be refused. Sign-in forms pass
    // through this check too.
    if (post && request.header("content-type") != "application/x-www-form-urlencoded")
        return problem(request, QStringLiteral("a form without its content type"));
    if (apiName == QLatin1String("SYNO.API.Auth")) {
        if (!post || method != QLatin1String("login"))
            return problem(request, QStringLiteral("the sign-in is POST method=login"));
        return signIn(params);
    }

    // The two SYNO.API names have returned by now, and the other names registered in the
    // constructor start with kPrefix.
    const QString shortName = apiName.mid(kPrefix.size());
    const QString call = shortName + QLatin1Char('.') + method;
    const auto shape = callShapes().constFind(call);
    if (shape == callShapes().constEnd())
        return problem(request, QStringLiteral("unknown call ") + call);
    if (shape->httpMethod != "*" && shape->httpMethod != request.method)
        return problem(request, call + QStringLiteral(" is sent as ") + QString::fromLatin1(shape->httpMethod));
    // checkParams() has already noted the problem, so a bare 400 is enough here.
    if (!checkParams(request, call, params, shape->required, shape->allowed))
        return FakeReply::withStatus(400);
    // Recorded before the session check, so tests can also see calls that were turned away with
    // 401.
    m_calls.append({call, params});

    const bool media = shortName == QLatin1String("Stream") || shortName == QLatin1String("Cover");
    // Media calls must name the current sid in "_sid"; the rest need the session cookies. Failure
    // code 119 with status 401 is the answer to a stale or absent session.
    if (media ? (m_sid.isEmpty() || values.value(QStringLiteral("_sid")) != m_sid) : !sessionCookiesSent(request))
        return failure(119, 401);
    if (auto next = m_next.find(call); next != m_next.end() && !next->isEmpty())
        return next->takeFirst();
    if (shortName == QLatin1String("Stream"))
        return stream(request);
    if (shortName == QLatin1String("Cover"))
        return FakeReply::ok(QByteArray("\xff\xd8\xff\xe0 cover"), "image/jpeg");
    return library(shortName, method, values);
}

// Checks the form, then the credentials, and on success opens a new session. A badly built form
// gives 400 as HTTP status and a noted problem; wrong credentials give a failure code in the body
// and no note.
FakeReply FakeDsm::signIn(const Params& form)
{
    const QHash<QString, QString> values = toHash(form);
    QStringList expected{QStringLiteral("account"), QStringLiteral("passwd"), QStringLiteral("api"),
                         QStringLiteral("session"), QStringLiteral("version"), QStringLiteral("method"),
                         QStringLiteral("device_name"), QStringLiteral("enable_device_token")};
    // Optional keys are expected only if sent, but then at the end, with otp_code ahead of
    // device_id.
    if (values.contains(QStringLiteral("otp_code")))
        expected.append(QStringLiteral("otp_code"));
    if (values.contains(QStringLiteral("device_id")))
        expected.append(QStringLiteral("device_id"));
    QStringList keys;
    for (const auto& item : form)
        keys.append(item.first);
    // Comparing whole lists makes order and repetition count: the same keys in another order are
    // refused.
    if (keys != expected) {
        m_problems.append(QStringLiteral("sign-in form keys: ") + keys.join(QLatin1Char(',')));
        return FakeReply::withStatus(400);
    }
    if (values.value(QStringLiteral("session")) != QLatin1String("audiostation")
        || values.value(QStringLiteral("enable_device_token")) != QLatin1String("yes")
        || values.value(QStringLiteral("device_name")) != deviceName) {
        m_problems.append(QStringLiteral("sign-in form values"));
        return FakeReply::withStatus(400);
    }
    // A device id is optional, but one that is sent must be the one in did.
    if (values.contains(QStringLiteral("device_id")) && values.value(QStringLiteral("device_id")) != did) {
        m_problems.append(QStringLiteral("sign-in with a device id the server did not hand out"));
        return FakeReply::withStatus(400);
    }
    if (values.value(QStringLiteral("account")) != username)
        return failure(400);
    const QString passwd = values.value(QStringLiteral("passwd"));
    // With a one-time code set, sign-in takes two steps. The right password alone gives 403 with a
    // token; the second form then brings the code, plus either that token or the password again. A
    // wrong password fails with 400 in the first step, a wrong code or password with 404 in the
    // second.
    if (otpCode) {
        if (!values.contains(QStringLiteral("otp_code"))) {
            if (passwd != password)
                return failure(400);
            const QJsonObject errors{{"token", otpToken}, {"types", QJsonArray{QJsonObject{{"type", "otp"}}}}};
            return FakeReply::json(QJsonDocument(QJsonObject{
                {"success", false}, {"error", QJsonObject{{"code", 403}, {"errors", errors}}}}));
        }
        if (values.value(QStringLiteral("otp_code")) != *otpCode || (passwd != otpToken && passwd != password))
            return failure(404);
    } else if (passwd != password) {
        return failure(400);
    }

    ++m_signIns;
    // Each successful sign-in makes a new sid, "sid-1" and then "sid-2", so media addresses
    // holding the earlier one stop working.
    m_sid = QStringLiteral("sid-%1").arg(m_signIns);
    // A test's own setCookies replaces both default cookies. If that list is empty, no session
    // pairs are asked for later.
    const QStringList cookies = setCookies.value_or(
        QStringList{QStringLiteral("id=%1; path=/").arg(m_sid), QStringLiteral("smid=m%1; HttpOnly").arg(m_signIns)});
    m_sessionPairs.clear();
    QJsonObject data{{"sid", m_sid}, {"is_portal_port", false}};
    if (!did.isEmpty() && answerDid)
        data.insert("did", did);
    FakeReply reply = success(data);
    for (const QString& cookie : cookies) {
        reply.withHeader("Set-Cookie", cookie.toUtf8());
        // Only the pair before the first semicolon is kept, as a client does not send attributes
        // back: "id=sid-1; path=/" is remembered as "id=sid-1".
        m_sessionPairs.append(cookie.section(QLatin1Char(';'), 0, 0).trimmed());
    }
    return reply;
}

// Serves the audio whole or from a starting byte to the end; the end of a range is ignored. For
// 1000 bytes, "bytes=100-" gives status 206 and "bytes 100-999/1000".
FakeReply FakeDsm::stream(const RecordedRequest& request)
{
    qint64 from = 0;
    const QByteArray range = request.header("range");
    if (range.startsWith("bytes="))
        from = range.mid(6).split('-').value(0).toLongLong();
    // Start 0, a start at or past the end, and a range without a start ("bytes=-500" reads as 0)
    // all get the complete audio.
    if (from <= 0 || from >= audio.size())
        return FakeReply::ok(audio, audioType.toUtf8()).withHeader("Accept-Ranges", "bytes");
    FakeReply partial = FakeReply::ok(audio.mid(from), audioType.toUtf8());
    partial.status = 206;
    partial.withHeader("Content-Range", QStringLiteral("bytes %1-%2/%3").arg(from).arg(audio.size() - 1).arg(audio.size()).toUtf8());
    return partial;
}

// Answers calls whose shape and session apiCall() has already checked, so required parameters are
// read without further tests. Changes made by one call show up in later ones through the ratings
// and playlist maps.
FakeReply FakeDsm::library(const QString& api, const QString& method, const QHash<QString, QString>& p)
{
    // Builds and parses each song of the library to test it, so a filtered request costs far more
    // than a plain page.
    const auto songsWhere = [&](const std::function<bool(const QJsonObject&)>& keep) {
        QList<int> found;
        for (int i = 1; i <= m_songs; ++i)
            if (!keep || keep(songEntry(i)))
                found.append(i);
        return found;
    };
    const auto songPage = [&](const QList<int>& indexes) {
        return pageOf(int(indexes.size()), [&](int k) { return songEntry(indexes.at(k)); }, p);
    };
    const QString call = api + QLatin1Char('.') + method;

    if (call == QLatin1String("Info.getinfo")) {
        // An empty versionString selects the other form of the answer, with the version as
        // separate numbers and no share flag.
        if (!versionString.isEmpty())
            return success({{"version_string", versionString}, {"has_music_share", true}});
        return success({{"version", QJsonObject{{"major", 6}, {"minor", 2}, {"build", 2}}}});
    }
    if (call == QLatin1String("Song.list")) {
        const QStringList filters{QStringLiteral("album"), QStringLiteral("album_artist"), QStringLiteral("filter"),
                                  QStringLiteral("rating_filter"), QStringLiteral("genre")};
        const bool filtered = std::any_of(filters.begin(), filters.end(), [&](const QString& f) { return p.contains(f); });
        if (!filtered) {
            // The whole library, paged: written straight as text.
            const int offset = p.value(QStringLiteral("offset"), QStringLiteral("0")).toInt();
            const int limit = p.contains(QStringLiteral("limit")) ? p.value(QStringLiteral("limit")).toInt() : m_songs;
            QByteArray body = R"({"success":true,"data":{"offset":)" + QByteArray::number(offset) + R"(,"songs":[)";
            // The offset counts from 0 and songs from 1: offset 100 with limit 50 sends songs 101
            // to 150.
            for (int i = offset + 1; i <= m_songs && i <= offset + limit; ++i) {
                if (i > offset + 1)
                    body += ',';
                body += songText(i);
            }
            body += R"(],"total":)" + QByteArray::number(m_songs) + "}}";
            return FakeReply::json(body);
        }
        // Filters add up: a song must pass each one that was sent. Album, album artist and genre
        // compare whole names, while "filter" looks for a case-sensitive part of the title, so
        // "Song 1" also finds "Song 10".
        const QList<int> found = songsWhere([&](const QJsonObject& song) {
            const QJsonObject tag = song["additional"]["song_tag"].toObject();
            if (p.contains("album") && tag["album"].toString() != p["album"])
                return false;
            if (p.contains("album_artist") && tag["album_artist"].toString() != p["album_artist"])
                return false;
            if (p.contains("genre") && tag["genre"].toString() != p["genre"])
                return false;
            if (p.contains("filter") && !song["title"].toString().contains(p["filter"]))
                return false;
            // The value is a minimum: 4 keeps songs rated 4 and 5.
            if (p.contains("rating_filter")
                && song["additional"]["song_rating"]["rating"].toInt() < p["rating_filter"].toInt())
                return false;
            return true;
        });
        // The total counts all matches, not just this page, so a client can tell when to stop
        // paging.
        return success({{"songs", songPage(found)}, {"total", int(found.size())}});
    }
    if (call == QLatin1String("Song.getinfo")) {
        // Skips the six characters of "music_", so "music_42" gives 42. Text that is no number
        // gives 0, and an unknown id is answered with an empty list, not a failure.
        const int index = p["id"].mid(6).toInt();
        QJsonArray songs;
        if (p["id"].startsWith(QLatin1String("music_")) && index >= 1 && index <= m_songs)
            songs.append(songEntry(index));
        return success({{"songs", songs}});
    }
    if (call == QLatin1String("Song.setrating")) {
        // The new rating takes effect at once in songText(), and so in lists and in the rating
        // filter.
        m_ratings.insert(p["id"].mid(6).toInt(), p["rating"].toInt());
        return success({});
    }
    if (call == QLatin1String("Album.list")) {
        QList<int> found;
        for (int a = 1; a <= m_albums; ++a) {
            const QJsonObject album = albumEntry(a);
            if (p.contains("filter") && !album["name"].toString().contains(p["filter"]))
                continue;
            if (p.contains("artist") && album["album_artist"].toString() != p["artist"])
                continue;
            found.append(a);
        }
        return success({{"albums", pageOf(int(found.size()), [&](int k) { return albumEntry(found.at(k)); }, p)},
                        {"total", int(found.size())}});
    }
    // A search with an empty keyword and no "additional" is answered as a paged artist list. Its
    // total goes under "artistTotal", where Artist.list uses "total".
    if (call == QLatin1String("Artist.list") || (call == QLatin1String("Search.list") && p["keyword"].isEmpty()
                                                 && !p.contains(QStringLiteral("additional")))) {
        QList<int> found;
        for (int r = 1; r <= m_artists; ++r)
            if (!p.contains("filter") || artistEntry(r)["name"].toString().contains(p["filter"]))
                found.append(r);
        const QJsonArray page = pageOf(int(found.size()), [&](int k) { return artistEntry(found.at(k)); }, p);
        if (api == QLatin1String("Search"))
            return success({{"artists", page}, {"artistTotal", int(found.size())}, {"albums", QJsonArray()},
                            {"songs", QJsonArray()}});
        return success({{"artists", page}, {"total", int(found.size())}});
    }
    if (call == QLatin1String("Search.list")) {
        const QString keyword = p["keyword"];
        QJsonArray artists, albums;
        for (int r = 1; r <= m_artists; ++r)
            if (artistEntry(r)["name"].toString().contains(keyword))
                artists.append(artistEntry(r));
        for (int a = 1; a <= m_albums; ++a)
            if (albumEntry(a)["name"].toString().contains(keyword))
                albums.append(albumEntry(a));
        const QList<int> songs =
            songsWhere([&](const QJsonObject& song) { return song["title"].toString().contains(keyword); });
        // Only the songs are paged; matching artists and albums come complete. An empty keyword
        // that reaches this branch matches everything.
        return success({{"artists", artists}, {"albums", albums}, {"songs", songPage(songs)}});
    }
    if (call == QLatin1String("Genre.list")) {
        QJsonArray genres;
        // Five genres, to match the album % 5 + 1 in songText().
        for (int g = 1; g <= 5; ++g)
            genres.append(QJsonObject{{"name", QStringLiteral("Genre %1").arg(g)}});
        return success({{"genres", genres}, {"total", 5}});
    }
    if (call == QLatin1String("Playlist.list")) {
        QList<int> listed;
        // A null name marks a deleted playlist, while a number without an entry is a generated
        // list that still has its default name.
        for (int i = 1; i <= m_playlists; ++i)
            if (!m_playlistNames.contains(i) || !m_playlistNames.value(i).isNull())
                listed.append(i);
        return success({{"playlists", pageOf(int(listed.size()), [&](int k) { return playlistEntry(listed.at(k)); }, p)},
                        {"total", int(listed.size())}});
    }
    // Reads 12 from "playlist_personal_normal/12"; an id of another kind gives 0, which is no
    // playlist's number.
    const auto playlistIndex = [&]() {
        const QString id = p["id"];
        return id.startsWith(QLatin1String("playlist_personal_normal/")) ? id.section(QLatin1Char('/'), 1).toInt() : 0;
    };
    if (call == QLatin1String("Playlist.getinfo")) {
        const int index = playlistIndex();
        if (index < 1 || index > m_playlists)
            return success({{"playlists", QJsonArray()}});
        const QList<int> songs = playlistSongs(index);
        QJsonObject entry = playlistEntry(index);
        // The request's offset and limit page the songs inside the playlist, and "songs_total"
        // gives the full length.
        entry.insert("additional", QJsonObject{{"songs", songPage(songs)}, {"songs_total", int(songs.size())}});
        return success({{"playlists", QJsonArray{entry}}});
    }
    if (call == QLatin1String("Playlist.create")) {
        ++m_playlists;
        m_playlistNames.insert(m_playlists, p["name"]);
        // The empty edit is needed: without it playlistSongs() would fill the new list with
        // generated songs.
        m_playlistEdits.insert(m_playlists, {});
        return success({{"id", QStringLiteral("playlist_personal_normal/%1").arg(m_playlists)}});
    }
    if (call == QLatin1String("Playlist.delete")) {
        // The count stays as it is, so other playlists keep their ids and a later create does not
        // reuse this one.
        m_playlistNames.insert(playlistIndex(), QString());
        return success({});
    }
    if (call == QLatin1String("Playlist.rename")) {
        m_playlistNames.insert(playlistIndex(), p["new_name"]);
        return success({});
    }
    if (call == QLatin1String("Playlist.updatesongs")) {
        const int index = playlistIndex();
        // Starts from the current songs, generated or edited. Storing the result below fixes the
        // list, which from then on no longer follows the formula.
        QList<int> songs = playlistSongs(index);
        QList<int> put;
        for (const QString& id : p["songs"].split(QLatin1Char(','), Qt::SkipEmptyParts))
            put.append(id.mid(6).toInt());
        const int offset = p["offset"].toInt();
        // A negative offset appends and ignores the limit. Otherwise "limit" songs at the offset
        // give way to the new ones: 1,2,3,4,5 with offset 1, limit 2 and "music_9" becomes
        // 1,9,4,5. Limit 0 only inserts, and an empty "songs" only removes.
        if (offset < 0) {
            songs.append(put);
        } else {
            // The limit is capped at what is left: 100 at offset 3 of 5 songs removes two.
            songs.remove(offset, qMin<qsizetype>(p["limit"].toInt(), songs.size() - offset));
            for (qsizetype k = 0; k < put.size(); ++k)
                songs.insert(offset + k, put.at(k));
        }
        m_playlistEdits.insert(index, songs);
        return success({});
    }
    if (call == QLatin1String("Folder.list")) {
        QJsonArray items;
        // Without an id this is the top level, with one shared and one personal folder. Whatever
        // id is sent leads to the same single subfolder.
        if (!p.contains(QStringLiteral("id"))) {
            items.append(QJsonObject{{"type", "folder"}, {"id", "dir_1"}, {"title", "music"}, {"path", "/music"},
                                     {"is_personal", false}});
            items.append(QJsonObject{{"type", "folder"}, {"id", "dir_2"}, {"title", "ann"}, {"path", "/homes/ann/music"},
                                     {"is_personal", true}});
        } else {
            items.append(QJsonObject{{"type", "folder"}, {"id", "dir_3"}, {"title", "ann"}, {"path", "/music/ann"},
                                     {"is_personal", true}});
        }
        for (int i = 1; i <= qMin(2, m_songs); ++i)
            items.append(songEntry(i));
        // An entry that is neither folder nor song, so clients meet a third type. Paging is not
        // applied here: with two or more songs the top level always has 5 items and a subfolder 4.
        items.append(QJsonObject{{"type", "playlist"}, {"id", "pl"}, {"title", "x"}, {"path", "/x.m3u"}});
        return success({{"items", items}, {"total", int(items.size())}});
    }
    if (call == QLatin1String("Lyrics.getlyrics"))
        return success({{"lyrics", lyrics.value(p["id"])}});
    if (call == QLatin1String("LyricsSearch.searchlyrics"))
        return success({{"lyrics", lyricSearchHits}});
    // Reached by a call that has an entry in callShapes() but no branch above.
    return failure(103);
}

} // namespace velorin::test
