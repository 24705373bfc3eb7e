/*
 * Serves a music library from the Synology Audio Station web API and turns its JSON answers into
 * songs, albums, artists, genres, playlists, folders and lyrics. Library requests go through
 * call(), which looks up the endpoint path with apiPath(), adds the API name, method and version,
 * and sends a query or a form; dataOf(), replyOf() and listOf() then check and unwrap the answer
 * and throw when it is refused or malformed. When the server lists no path for an API, call()
 * returns nothing and its callers give an empty result or false instead of an error. signIn() and
 * relogin() both end in storeSignIn(), which writes the session into the shared credentials. These
 * steps and apiPath() hold a QPointer across their suspensions, because the service can be
 * destroyed while a request is in flight.
 */
#include "server/audio_station/audio_station_service.h"

#include "base/worker_task.h"
#include "model/audio_station/audio_station_readers.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "server/audio_station/audio_station_check.h"
#include "server/audio_station/quick_connect.h"
#include "server/auth/request_auth.h"
#include "server/auth/sort_words.h"
#include "server/config/music_service_config.h"
#include "server/data/data_support.h"
#include "server/errors/console_trace.h"
#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "server/hosts/ping_host.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"

#include <QSet>

#include <algorithm>

namespace velorin {

namespace {

using K = QLatin1String;

// signIn() sets the token expiry this far ahead of the local clock and takes no lifetime from the
// answer: a sign-in answered at 12:00:00 expires at 12:10:00.
constexpr int kSessionSeconds = 600;
// The limit serverSearch() sends. It starts at offset 0 and asks for no second page, so matches
// beyond this limit are not fetched.
constexpr int kSearchLimit = 500;
// Large enough to stand for "no limit": getAlbumSongs() fetches an album in a single request and
// does not page.
constexpr int kAlbumSongLimit = 100000;
// Sent by the song list, single song, search and folder requests alike, so the one song reader
// gets entries with the same extra sections from each of them.
const QString kSongAdditional = QStringLiteral("song_tag,song_audio,song_rating");
// The same three sections with a "songs_" prefix, because here the songs are nested inside the
// "additional" object of a playlist.
const QString kPlaylistSongAdditional = QStringLiteral("songs_song_tag,songs_song_audio,songs_song_rating");

// api("Song") gives "SYNO.AudioStation.Song", the key that apiPath() looks up. The sign-in API
// lies outside this prefix, so its name is written out in full where it is used.
QString api(const char* name) { return QStringLiteral("SYNO.AudioStation.") + QLatin1String(name); }

// Takes 64 bits so that offsets computed as qint64 reach the request text without narrowing.
QString number(qint64 value) { return QString::number(value); }

// The answer as a JSON object, after the answer check (repeats after a re-login did not pass it).
QJsonObject replyOf(HttpResponse response)
{
    // Must come before the read below: it raises a refusal as an HttpError and decodes a text body
    // in place, so json() also works for an answer that skipped the interceptors.
    if (auto rejection = audioStationRejection(response))
        throw *rejection;
    const QJsonValue value = response.json();
    // The check looks at the status and at "success" and does not promise an object, while the
    // callers read fields by key.
    if (!value.isObject())
        throw ReadError(QStringLiteral("the reply is not an object"));
    return value.toObject();
}

// The usual way from an answer to its payload. replyOf() takes the response by value, so the
// decoding happens on its own copy and the caller can still read the headers afterwards, as
// storeSignIn() does.
QJsonObject dataOf(const HttpResponse& response) { return json::object(replyOf(response), K("data")); }

// A missing or mistyped list throws instead of reading as empty, so a malformed answer cannot pass
// for an empty library. An empty array is valid and is returned as it is.
QJsonArray listOf(const QJsonObject& object, K key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        throw ReadError(QStringLiteral("the reply has no \"%1\" list").arg(key));
    return value.toArray();
}

// One entry of the wrong type fails the whole list, because the exception leaves the loop that is
// reading it.
QJsonObject entryObject(const QJsonValue& entry)
{
    if (!entry.isObject())
        throw ReadError(QStringLiteral("an entry of the reply is not an object"));
    return entry.toObject();
}

// The sort words of the first option; [recentAdd descending] when there is none.
QPair<QString, QString> sortWords(QList<SortOption> options)
{
    if (options.isEmpty())
        options = {SortOption{Sort::recentAdd, true}};
    // Only the first option reaches the server, since a request carries one sort key and one
    // direction. The reference points into the by-value parameter, which lives until the return.
    const SortOption& first = options.first();
    return {serverSortKey(first.sort, MusicServerType::audioStation),
            serverSortOrder(first, MusicServerType::audioStation)};
}

// Pages count from 1: page 3 with 50 entries gives 50 * 2 = 100, and page 1 gives 0. The cast
// comes before the multiplication so that the product is computed in 64 bits.
QString offsetOf(int page, int pageSize) { return number(qint64(pageSize) * (page - 1)); }

// The answer for an API the server does not offer and for a playlist that is not found. The total
// stays unset unless the caller passes one, which keeps "unknown" apart from "zero".
template <typename T>
PagedResult<T> emptyPage(qint64 page, qint64 pageSize, std::optional<qint64> total = std::nullopt)
{
    return pageOf(QList<T>(), total, page, pageSize);
}

// A playlist with `limit` of its songs from `offset`.
QueryItems playlistInfoParams(const QString& playlistId, qint64 limit, qint64 offset)
{
    // The limit and offset count songs, not playlists. getPlaylist() wants only the record and
    // passes 1 and 0; getPlaylistSongs() passes its page.
    return {{QStringLiteral("library"), QStringLiteral("all")},
            {QStringLiteral("id"), playlistId},
            {QStringLiteral("additional"), kPlaylistSongAdditional},
            {QStringLiteral("sort_direction"), QStringLiteral("ASC")},
            {QStringLiteral("limit"), number(limit)},
            {QStringLiteral("offset"), number(offset)}};
}

// An absent value leaves the parameter out of the request. A value that is present is sent even
// when its text is empty, so callers decide between the two by the optional, not by the content.
void appendIf(QueryItems& items, const char* key, const std::optional<QString>& value)
{
    if (value)
        items.append({QLatin1String(key), *value});
}

// Not a coroutine lambda: the frame must not point into a callable that may be gone.
QCoro::Task<bool> resolveWhileAlive(QPointer<AudioStationService> client)
{
    // The pointer is a by-value parameter and therefore lives in the coroutine frame. It is null
    // when the service was destroyed before the ping asked for a resolve, and the answer is then a
    // plain false.
    if (!client)
        co_return false;
    co_return co_await client->resolveQuickConnect();
}

} // namespace

// Reduces Set-Cookie values to the text kept as the credentials' cookies: the part before the
// first ';' of each cookie, each followed by ';'. The values "id=abc; path=/; HttpOnly" and
// "did=x" give "id=abc;did=x;". Attributes such as the path are dropped, and an empty list gives
// an empty string.
QString cookiesFromSetCookie(const QList<QByteArray>& values)
{
    QString cookies;
    for (const QByteArray& value : values) {
        // One value may hold several cookies on separate lines, which is how Qt network replies
        // join repeated Set-Cookie headers.
        for (const QByteArray& line : value.split('\n')) {
            // Trimming also removes a carriage return left by the split. A blank line is skipped,
            // since it would add a lone ';' to the result.
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty())
                continue;
            // A cookie without attributes has no ';', so indexOf() gives -1 and the whole line is
            // kept.
            const qsizetype end = trimmed.indexOf(';');
            cookies += QString::fromUtf8(end < 0 ? trimmed : trimmed.left(end)) + QLatin1Char(';');
        }
    }
    return cookies;
}

AudioStationService::AudioStationService(ServerConfig& server, HttpClient* httpClient)
    : MusicService(server, httpClient)
{
}

// Shared by the two artist listings and the search, so an artist is read the same way from each.
// The server's id is passed along with every entry.
QList<Artist> AudioStationService::readArtists(const QJsonArray& entries) const
{
    QList<Artist> artists;
    for (const QJsonValue& entry : entries)
        artists.append(parseAudioStationArtist(entryObject(entry), server().id()));
    return artists;
}

// The playlist methods pass this name to the playlist reader as the owner argument.
QString AudioStationService::username() const { return requireCredentials().username; }

void AudioStationService::notifyChanged() const
{
    server().notifyChanged();
}

namespace {

// A free function that gets the server id and the clock as arguments, so getSongs() can run it on
// a worker thread without touching the service. The index given to the reader is the position in
// this answer and restarts at 0 on each page.
QList<Song> readAudioStationSongs(const QJsonArray& entries, const QString& serverId, const Clock& clock)
{
    QList<Song> songs;
    songs.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        songs.append(parseAudioStationSong(entryObject(entries.at(i)), int(i), serverId, clock));
    return songs;
}

} // namespace

// The form for answers that are read directly on the calling thread; getSongs() hands the free
// function to a worker instead.
QList<Song> AudioStationService::readSongs(const QJsonArray& entries) const
{
    return readAudioStationSongs(entries, server().id(), clock());
}

// ---------------------------------------------------------------- requests

std::optional<QString> AudioStationService::audioStationApiPath(const QString& name) const
{
    // Looks only into the stored answer and sends nothing, so it finds no path until apiPath() has
    // filled the map. A missing key gives an undefined value, which fails the object test like any
    // other wrong type.
    const QJsonValue entry = m_apiInfo.value(name);
    if (!entry.isObject())
        return std::nullopt;
    const QJsonValue path = entry.toObject().value(K("path"));
    if (!path.isString())
        return std::nullopt;
    return path.toString();
}

// Fetches the paths of all APIs with the first call and answers later calls from m_apiInfo. An
// empty map means "not fetched yet", so a failed request leaves it empty and the next call asks
// again. Calls that overlap before the first answer arrives each send the request, and the later
// answer replaces the earlier one. The name is taken by value because it is still needed after the
// suspension.
QCoro::Task<std::optional<QString>> AudioStationService::apiPath(QString name)
{
    if (m_apiInfo.isEmpty()) {
        HttpRequestOptions options;
        // This path is fixed because it is the one that tells where the other APIs are; those must
        // not be hard-coded in the same way.
        options.url = QUrl(currentBaseUrl() + QStringLiteral("webapi/query.cgi"));
        options.query = {{QStringLiteral("api"), QStringLiteral("SYNO.API.Info")},
                         {QStringLiteral("version"), QStringLiteral("1")},
                         {QStringLiteral("method"), QStringLiteral("query")},
                         {QStringLiteral("query"), QStringLiteral("all")}};
        options.extras = requestExtra();
        const QPointer<AudioStationService> guard(this);
        const HttpResponse response = co_await httpClient()->send(options);
        // Unwrapped before the guard is tested, which is fine because it uses the response alone.
        // A refusal is thrown even when the service is gone.
        const QJsonObject data = dataOf(response);
        // The assignment below writes a member, so it must not run once the service has been
        // destroyed during the request.
        if (!guard)
            co_return std::nullopt;
        m_apiInfo = data;
    }
    co_return audioStationApiPath(name);
}

// Sends one API method and returns the raw response, which the caller has to pass through dataOf()
// or replyOf(). Nothing is returned when the server does not list the API; failed requests arrive
// as exceptions. Parameters are taken by value so that they outlive the lookup of the path.
QCoro::Task<std::optional<HttpResponse>> AudioStationService::call(QString name, QString method, int version,
                                                                   QueryItems params, bool post)
{
    const std::optional<QString> path = co_await apiPath(name);
    // apiPath() also answers nullopt when the service was destroyed during its request, so leaving
    // here keeps the code below from using a dead object.
    if (!path)
        co_return std::nullopt;
    // The three fields that select the operation come first, followed by the caller's own, for
    // example SYNO.AudioStation.Song, list and 3, then the sorting and the offset.
    QueryItems all{{QStringLiteral("api"), name},
                   {QStringLiteral("method"), method},
                   {QStringLiteral("version"), number(version)}};
    all.append(params);
    HttpRequestOptions options = buildRequest(QStringLiteral("webapi/") + *path, {}, AuthPlacement::headers);
    // Both forms carry the same fields. In a form body, long values such as a joined list of song
    // ids stay out of the URL.
    if (post) {
        FieldList fields;
        for (const auto& [key, value] : std::as_const(all))
            fields.append({key, value});
        options.method = "POST";
        options.body = toFormBody(fields);
    } else {
        options.query = all;
    }
    co_return co_await httpClient()->send(options);
}

// ---------------------------------------------------------------- sign-in

void AudioStationService::storeSignIn(const HttpResponse& response)
{
    // Unwrapped before anything is stored: a refused answer throws here and leaves the old session
    // untouched. For relogin(), whose client has no interceptors, this is where the answer check
    // takes place.
    const QJsonObject data = dataOf(response);
    const QString sid = json::text(data, K("sid"));
    const std::optional<QString> did = json::optText(data, K("did"));
    ServerCredentials& credentials = requireCredentials();
    if (!credentials.audioStationToken) {
        credentials.audioStationToken = AudioStationToken{sid, did};
    } else {
        // Stream and cover URLs carry the sid: a sign-in that keeps the old one plays a dead session.
        credentials.audioStationToken->sid = sid;
        // An answer without a did keeps the known one instead of erasing it.
        if (did)
            credentials.audioStationToken->did = did;
    }
    // The headers are a list of pairs, so several Set-Cookie entries can be present and all of
    // them are collected. Header names in HTTP are case-insensitive, hence the comparison.
    QList<QByteArray> setCookies;
    for (const auto& [name, value] : response.headers)
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0)
            setCookies.append(value);
    // New cookies replace the old text as a whole and are not merged with it. An answer that sets
    // none leaves the stored cookies and token as they are.
    if (!setCookies.isEmpty()) {
        credentials.cookies = cookiesFromSetCookie(setCookies);
        // This field can hold the two-factor token that signIn() kept from a refused attempt. Once
        // a sign-in has gone through, that token has done its work.
        credentials.token.reset();
        notifyChanged();
    }
}

// Sends one sign-in through the service's regular client. It returns false when the server names
// no sign-in path or the service is gone, throws when the request fails or is refused, and on
// success stores the session first and only then marks the service as connected.
QCoro::Task<bool> AudioStationService::signIn()
{
    const QPointer<AudioStationService> guard(this);
    const std::optional<QString> path = co_await apiPath(QStringLiteral("SYNO.API.Auth"));
    if (!guard || !path)
        co_return false;
    // The shared pointer keeps the credentials alive while the request runs, even when the service
    // does not survive it. That is why the failure branch below can write to them without testing
    // the guard.
    const std::shared_ptr<ServerCredentials> credentials = currentCredentials(server());
    if (!credentials)
        throw MissingCredentialsError();
    HttpRequestOptions options;
    options.url = QUrl(currentBaseUrl() + QStringLiteral("webapi/") + *path);
    options.method = "POST";
    options.headers = authHeaders(*credentials, kind());
    options.body = toFormBody(loginBody(*credentials, kind()));
    // The kind alone: a refused sign-in must never start a re-login.
    options.extras = makeRequestExtra(kind());

    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    try {
        response = co_await httpClient()->send(options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The next sign-in sends the two-factor token with the one-time code.
        if (const auto info = msErrorInfoOf(failure); info && info->type == MSExceptionType::twoFactorRequired)
            credentials->token = info->data.toString();
        // Raised again unchanged, so that login() can still recognise a connection timeout in it.
        std::rethrow_exception(failure);
    }
    // From here on members of the service are written, which needs it to be alive.
    if (!guard)
        co_return false;
    // Must come before the two lines below: it throws on a malformed answer, and the expiry and
    // the connected state may only be set for a session that was stored.
    storeSignIn(*response);
    setTokenExpiry(clock().now().addSecs(kSessionSeconds));
    setConnected(true);
    co_return true;
}

// Signs in, and after a connection timeout resolves QuickConnect and tries exactly once more. A
// failure of the second attempt goes to the caller.
QCoro::Task<bool> AudioStationService::login()
{
    const QPointer<AudioStationService> guard(this);
    const ServerCredentials& credentials = requireCredentials();
    // With a QuickConnect id and no known host there is no address to sign in to yet, so resolving
    // has to come first.
    if (credentials.qcId && server().hosts.isEmpty()) {
        if (!co_await resolveQuickConnect())
            co_return false;
    }
    // C++ does not allow co_await inside a catch block, so the failure is carried out of it and
    // the second attempt is made afterwards.
    std::exception_ptr failure;
    try {
        co_return co_await signIn();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a timeout suggests that the host address is out of date. A wrong password or a missing
    // one-time code would fail at another address too, so such failures are raised at once.
    if (!guard || !isConnectionTimeout(failure))
        std::rethrow_exception(failure);
    // The service counts as disconnected while a new address is sought. When none is found it
    // stays so, and the caller gets the original timeout.
    setConnected(false);
    const bool resolved = co_await resolveQuickConnect();
    if (!guard || !resolved)
        std::rethrow_exception(failure);
    setConnected(true);
    co_return co_await signIn();
}

// Renews the session in the background of a failed request. Unlike signIn() it returns false when
// there are no credentials, and it leaves the token expiry and the connected state alone. A
// refused answer still throws, from storeSignIn().
QCoro::Task<bool> AudioStationService::relogin()
{
    const QPointer<AudioStationService> guard(this);
    const std::shared_ptr<ServerCredentials> credentials = currentCredentials(server());
    if (!credentials)
        co_return false;
    const std::optional<QString> path = co_await apiPath(QStringLiteral("SYNO.API.Auth"));
    if (!guard || !path)
        co_return false;
    HttpRequestOptions options;
    options.url = QUrl(currentBaseUrl() + QStringLiteral("webapi/") + *path);
    options.method = "POST";
    options.headers = authHeaders(*credentials, kind());
    options.body = toFormBody(loginBody(*credentials, kind()));
    // A client without interceptors, so a refusal of this request cannot start another re-login.
    // The pointer is held in the coroutine frame, which keeps the client alive until the answer
    // has arrived.
    const std::unique_ptr<HttpClient> plain = createPlainHttpClient();
    const HttpResponse response = co_await plain->send(options);
    if (!guard)
        co_return false;
    storeSignIn(response);
    co_return true;
}

// Leaves the probing to pingHostFor() and supplies the service's clock and a way to resolve
// QuickConnect.
QCoro::Task<bool> AudioStationService::pingHost(std::optional<QString> baseUrl)
{
    PingHostHooks hooks;
    hooks.clock = m_clock;
    // The hook may be called after the service is gone, so it holds a QPointer and not a plain
    // this.
    const QPointer<AudioStationService> self(this);
    hooks.resolveQuickConnect = [self] { return resolveWhileAlive(self); };
    return pingHostFor(*this, std::move(baseUrl), std::move(hooks));
}

// The qualifier selects the free function; the bare name would find this member instead.
QCoro::Task<bool> AudioStationService::resolveQuickConnect() { return velorin::resolveQuickConnect(*this); }

// ---------------------------------------------------------------- status

QCoro::Task<MusicServerInfo> AudioStationService::getServerInfo()
{
    // Combines two requests: the version from the Info API and the song count from a song list. A
    // failure of the first is raised, a failure of the second is tolerated. The result is stored
    // in the server and announced before it is returned.
    const QPointer<AudioStationService> guard(this);
    MusicServerInfo info;
    info.type = QStringLiteral("Audio Station");
    // No request here asks about a scan, so these two fields are fixed values and not something
    // the server reported.
    ScanStatus scan;
    scan.scanning = false;
    scan.folderCount = 0;

    if (const auto response = co_await call(api("Info"), QStringLiteral("getinfo"), 1, {}, false)) {
        const QJsonObject data = dataOf(*response);
        // The ready-made text is preferred. Otherwise the parts are joined: major 7, minor 0 and
        // build 5 give "7.0.5". With neither field present the version is left as it was.
        if (const auto text = json::optText(data, K("version_string"))) {
            info.serverVersion = *text;
        } else if (const auto version = json::optObject(data, K("version"))) {
            info.serverVersion = QStringList{json::textForm(version->value(K("major"))),
                                             json::textForm(version->value(K("minor"))),
                                             json::textForm(version->value(K("build")))}
                                     .join(QLatin1Char('.'));
        }
    }
    std::optional<QJsonObject> count;
    try {
        // The range from 0 to 1 asks for a single song, which keeps the answer small; only its
        // "total" is used.
        count = co_await querySongList(0, 1, QStringLiteral("title"), QStringLiteral("ASC"), {}, {}, {}, {}, {});
    } catch (...) {
        // The count is optional: the status is still worth reporting.
    }
    // The version is still returned when the service is gone, but without the scan status, and
    // nothing is stored or announced.
    if (!guard)
        co_return info;
    if (count)
        scan.count = json::optInt(*count, K("total"));
    info.scanStatus = scan;
    server().info = info;
    notifyChanged();
    co_return info;
}

// ---------------------------------------------------------------- songs

QCoro::Task<std::optional<QJsonObject>> AudioStationService::querySongList(
    qint64 start, qint64 end, QString sortBy, QString sortDirection, std::optional<QString> album,
    std::optional<QString> albumArtist, std::optional<QString> keyword, std::optional<int> ratingFilter,
    std::optional<QString> genre)
{
    // The range is half-open: start 100 and end 150 become offset 100 and limit 50. Empty sort
    // words fall back to title and ascending. The payload is returned unread, because getSongs()
    // needs its list while getServerInfo() needs only the total.
    QueryItems params{{QStringLiteral("sort_by"), sortBy.isEmpty() ? QStringLiteral("title") : sortBy},
                      {QStringLiteral("sort_direction"), sortDirection.isEmpty() ? QStringLiteral("ASC") : sortDirection},
                      {QStringLiteral("library"), QStringLiteral("all")},
                      {QStringLiteral("additional"), kSongAdditional},
                      {QStringLiteral("offset"), number(start)}};
    // An empty range, as a page size of 0 produces, sends no limit at all instead of a limit of 0.
    if (start < end)
        params.append({QStringLiteral("limit"), number(end - start)});
    appendIf(params, "album_artist", albumArtist);
    appendIf(params, "album", album);
    // Tests for presence and not for a non-zero value: 0 is a real filter, used for songs that are
    // not favourites.
    if (ratingFilter)
        params.append({QStringLiteral("rating_filter"), number(*ratingFilter)});
    appendIf(params, "filter", keyword);
    appendIf(params, "genre", genre);
    std::exception_ptr failure;
    try {
        const auto response = co_await call(api("Song"), QStringLiteral("list"), 3, params, true);
        // An API the server does not offer is told apart from a failure: nullopt here, an
        // exception below.
        if (!response)
            co_return std::nullopt;
        co_return dataOf(*response);
    } catch (...) {
        failure = std::current_exception();
    }
    // Printed, and raised: an empty answer in its place would look like an empty library.
    consoleTrace(QStringLiteral("failed to load songs: ") + describeError(failure));
    std::rethrow_exception(failure);
}

// Translates the query into the one sort key, range and filter set that querySongList() sends,
// then builds the records on a worker thread.
QCoro::Task<PagedResult<Song>> AudioStationService::getSongs(SongQuery query)
{
    QList<SortOption> sorts = query.sortOptions;
    // Random order replaces the caller's sort options completely.
    if (query.random)
        sorts = {SortOption{Sort::random, false}};
    const auto [sortBy, sortDirection] = sortWords(sorts);
    std::optional<int> ratingFilter;
    // Favourites are kept as ratings: star() sets 5 and unstar() sets 0, so asking for favourites
    // filters by 5 and asking for the others filters by 0. The favourite choice wins when a rating
    // is given as well.
    if (query.favourite)
        ratingFilter = *query.favourite ? 5 : 0;
    else if (query.rating)
        ratingFilter = int(*query.rating);
    // Page 3 with 50 songs covers 100 up to but not including 150. Both bounds are computed in 64
    // bits.
    const qint64 start = qint64(query.pageSize) * (query.page - 1);
    const qint64 end = qint64(query.pageSize) * query.page;
    const std::optional<QJsonObject> data = co_await querySongList(start, end, sortBy, sortDirection, query.albumId,
                                                                   query.artistId, query.searchText, ratingFilter,
                                                                   query.genre);
    if (!data)
        co_return emptyPage<Song>(query.page, query.pageSize, 0);
    // A sync's page holds thousands of songs: their records are made off the UI thread.
    co_return co_await onWorker([entries = listOf(*data, K("songs")), total = json::optInt(*data, K("total")).value_or(0),
                                 serverId = server().id(), clock = m_clock, page = query.page, pageSize = query.pageSize] {
        // Uses only what was captured and not the service itself. The list and the total are taken
        // out of the answer before the switch of threads, so a missing "songs" list throws on the
        // calling side, and a missing total counts as 0.
        return pageOf(readAudioStationSongs(entries, serverId, *clock), total, page, pageSize);
    });
}

// The page arguments are ignored: the whole album comes in one request and is reported as page 1
// with size 0. The album is selected by its name alone, with no artist sent.
QCoro::Task<PagedResult<Song>> AudioStationService::getAlbumSongs(QString albumName, int, int)
{
    const auto response = co_await call(api("Song"), QStringLiteral("list"), 3,
                                        {{QStringLiteral("library"), QStringLiteral("all")},
                                         {QStringLiteral("album"), albumName},
                                         {QStringLiteral("additional"), kSongAdditional},
                                         {QStringLiteral("sort_by"), QStringLiteral("title")},
                                         {QStringLiteral("sort_direction"), QStringLiteral("ASC")},
                                         {QStringLiteral("limit"), number(kAlbumSongLimit)}},
                                        false);
    if (!response)
        co_return emptyPage<Song>(1, 0);
    const QJsonObject data = dataOf(*response);
    co_return pageOf(readSongs(listOf(data, K("songs"))), json::optInt(data, K("total")), 1, 0);
}

QCoro::Task<std::optional<Song>> AudioStationService::getSong(QString songId)
{
    const auto response = co_await call(api("Song"), QStringLiteral("getinfo"), 3,
                                        {{QStringLiteral("library"), QStringLiteral("all")},
                                         {QStringLiteral("id"), songId},
                                         {QStringLiteral("additional"), kSongAdditional}},
                                        false);
    if (!response)
        co_return std::nullopt;
    // Even for a single id the answer is a list; an empty one means that the song was not found.
    const QList<Song> songs = readSongs(listOf(dataOf(*response), K("songs")));
    if (songs.isEmpty())
        co_return std::nullopt;
    co_return songs.first();
}

// ---------------------------------------------------------------- albums and artists

QCoro::Task<PagedResult<Album>> AudioStationService::getAlbums(AlbumQuery query)
{
    // A sort by recent or frequent plays is answered with an empty page and without a request.
    // Every option is examined, so such a sort counts even in second place, although sortWords()
    // uses only the first.
    const bool byPlays = std::any_of(query.sortOptions.begin(), query.sortOptions.end(), [](const SortOption& option) {
        return option.sort == Sort::recentPlay || option.sort == Sort::oftenPlay;
    });
    if (byPlays)
        co_return emptyPage<Album>(1, query.pageSize);
    const auto [sortBy, sortDirection] = sortWords(query.sortOptions);
    QueryItems params{{QStringLiteral("sort_by"), sortBy},
                      {QStringLiteral("sort_direction"), sortDirection},
                      {QStringLiteral("library"), QStringLiteral("all")},
                      {QStringLiteral("additional"), QStringLiteral("avg_rating")},
                      {QStringLiteral("offset"), offsetOf(query.page, query.pageSize)}};
    // A page size of 0 leaves the limit out, and offsetOf() then gives 0 for any page, so the
    // request is unpaged.
    if (query.pageSize > 0)
        params.append({QStringLiteral("limit"), number(query.pageSize)});
    appendIf(params, "artist", query.artistId);
    appendIf(params, "filter", query.searchText);
    appendIf(params, "genre", query.genre);
    const auto response = co_await call(api("Album"), QStringLiteral("list"), 3, params, true);
    if (!response)
        co_return emptyPage<Album>(1, query.pageSize);
    const QJsonObject data = dataOf(*response);
    QList<Album> albums;
    for (const QJsonValue& entry : listOf(data, K("albums")))
        albums.append(parseAudioStationAlbum(entryObject(entry), server().id(), clock()));
    co_return pageOf(albums, json::optInt(data, K("total")), query.page, query.pageSize);
}

// Searches by name with a page size of 1 and takes the server's first hit. The name of the hit is
// not compared again, unlike in getArtistInfo().
QCoro::Task<std::optional<Album>> AudioStationService::getAlbum(QString albumName)
{
    AlbumQuery query;
    query.pageSize = 1;
    query.searchText = albumName;
    const PagedResult<Album> albums = co_await getAlbums(query);
    if (albums.items.isEmpty())
        co_return std::nullopt;
    co_return albums.items.first();
}

// The artist listing used when no filter is set. It goes to the Search API, whose answer counts
// artists under "artistTotal" and not under "total".
QCoro::Task<PagedResult<Artist>> AudioStationService::listArtistsBySearch(int pageSize, int page)
{
    QueryItems params{{QStringLiteral("keyword"), QString()},
                      {QStringLiteral("sort_by"), QStringLiteral("title")},
                      {QStringLiteral("sort_direction"), QStringLiteral("ASC")},
                      {QStringLiteral("offset"), offsetOf(page, pageSize)}};
    if (pageSize > 0)
        params.append({QStringLiteral("limit"), number(pageSize)});
    const auto response = co_await call(api("Search"), QStringLiteral("list"), 1, params, true);
    if (!response)
        co_return emptyPage<Artist>(1, pageSize);
    const QJsonObject data = dataOf(*response);
    const QList<Artist> artists = readArtists(listOf(data, K("artists")));
    co_return pageOf(artists, json::optInt(data, K("artistTotal")), page, pageSize);
}

QCoro::Task<PagedResult<Artist>> AudioStationService::getArtists(ArtistQuery query)
{
    // Without any of the four filters the Search API does the listing; a single one of them is
    // enough to switch to the Artist API below.
    if (!query.searchText && !query.rating && !query.favourite && !query.genre)
        co_return co_await listArtistsBySearch(query.pageSize, query.page);
    QueryItems params{{QStringLiteral("additional"), QStringLiteral("avg_rating")},
                      {QStringLiteral("sort_by"), QStringLiteral("name")},
                      {QStringLiteral("sort_direction"), QStringLiteral("ASC")},
                      {QStringLiteral("offset"), offsetOf(query.page, query.pageSize)}};
    if (query.pageSize > 0)
        params.append({QStringLiteral("limit"), number(query.pageSize)});
    appendIf(params, "filter", query.searchText);
    appendIf(params, "genre", query.genre);
    const auto response = co_await call(api("Artist"), QStringLiteral("list"), 3, params, true);
    if (!response)
        co_return emptyPage<Artist>(1, query.pageSize);
    const QJsonObject data = dataOf(*response);
    const QList<Artist> artists = readArtists(listOf(data, K("artists")));
    co_return pageOf(artists, json::optInt(data, K("total")), query.page, query.pageSize);
}

// Filters the artists by name and picks the hit whose name is closest in length to the wanted one,
// since the filter can return several artists.
QCoro::Task<std::optional<Artist>> AudioStationService::getArtistInfo(QString artistName)
{
    ArtistQuery query;
    query.searchText = artistName;
    const PagedResult<Artist> artists = co_await getArtists(query);
    if (artists.items.isEmpty())
        co_return std::nullopt;
    // The score of a name that does not contain the wanted text. It is meant to lie above any real
    // difference in length.
    constexpr qsizetype kNoMatch = 99999;
    qsizetype best = 0;
    qsizetype bestScore = kNoMatch;
    for (qsizetype i = 0; i < artists.items.size(); ++i) {
        const QString& name = artists.items.at(i).name;
        // The score is the number of extra characters, so an exact name scores 0. For "Queen", the
        // name "Queen" gives 0 and "Queensryche" gives 11 - 5 = 6. The comparison is
        // case-sensitive, so "queen" counts as no match.
        const qsizetype score =
            !name.isEmpty() && name.contains(artistName) ? qAbs(name.size() - artistName.size()) : kNoMatch;
        // The strict comparison keeps the earlier of two equal scores. When no name contains the
        // text, best stays 0 and the server's first hit is returned.
        if (score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    co_return artists.items.at(best);
}

QCoro::Task<QList<Genre>> AudioStationService::getGenres()
{
    const auto response = co_await call(api("Genre"), QStringLiteral("list"), 3,
                                        {{QStringLiteral("library"), QStringLiteral("all")},
                                         {QStringLiteral("offset"), QStringLiteral("0")},
                                         {QStringLiteral("sort_by"), QStringLiteral("name")},
                                         {QStringLiteral("sort_direction"), QStringLiteral("ASC")}},
                                        true);
    if (!response)
        co_return QList<Genre>{};
    QList<Genre> genres;
    QSet<QString> seen;
    for (const QJsonValue& entry : listOf(dataOf(*response), K("genres"))) {
        // The name is passed for both of the last two Genre arguments, so entries with the same
        // name would yield identical records. Only the first one is kept.
        const QString name = json::textForm(entryObject(entry).value(K("name")));
        if (seen.contains(name))
            continue;
        seen.insert(name);
        genres.append(Genre(QStringLiteral("audioStation"), server().id(), QStringLiteral("default"), name, name));
    }
    // The final order comes from compareGenres() and not from the server; the stable sort leaves
    // genres that compare equal in the order they arrived.
    std::stable_sort(genres.begin(), genres.end(),
                     [](const Genre& a, const Genre& b) { return compareGenres(a, b) < 0; });
    co_return genres;
}

// ---------------------------------------------------------------- playlists

QCoro::Task<PagedResult<Playlist>> AudioStationService::getPlaylists(int pageSize)
{
    // Always starts at offset 0 and is reported as page 1; the page size only caps the number of
    // playlists, and 0 sends no cap.
    QueryItems params{{QStringLiteral("library"), QStringLiteral("all")}, {QStringLiteral("offset"), QStringLiteral("0")}};
    if (pageSize > 0)
        params.append({QStringLiteral("limit"), number(pageSize)});
    const auto response = co_await call(api("Playlist"), QStringLiteral("list"), 2, params, false);
    if (!response)
        co_return emptyPage<Playlist>(1, pageSize);
    const QJsonObject data = dataOf(*response);
    const QString owner = username();
    QList<Playlist> playlists;
    for (const QJsonValue& entry : listOf(data, K("playlists")))
        playlists.append(parseAudioStationPlaylist(entryObject(entry), owner, server().id(), clock()));
    co_return pageOf(playlists, json::optInt(data, K("total")), 1, pageSize);
}

// Reads the playlist record through the same method as its songs, but asks for a single song,
// because only the record is used. An empty list gives nullopt.
QCoro::Task<std::optional<Playlist>> AudioStationService::getPlaylist(QString playlistId)
{
    const auto response =
        co_await call(api("Playlist"), QStringLiteral("getinfo"), 2, playlistInfoParams(playlistId, 1, 0), false);
    if (!response)
        co_return std::nullopt;
    const QJsonArray playlists = listOf(dataOf(*response), K("playlists"));
    if (playlists.isEmpty())
        co_return std::nullopt;
    co_return parseAudioStationPlaylist(entryObject(playlists.first()), username(), server().id(), clock());
}

// The sort options are ignored: the song positions computed below only make sense in the order the
// server keeps.
QCoro::Task<PagedResult<Song>> AudioStationService::getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                                     QList<SortOption>)
{
    const qint64 offset = qint64(pageSize) * (page - 1);
    const auto response = co_await call(api("Playlist"), QStringLiteral("getinfo"), 2,
                                        playlistInfoParams(playlistId, pageSize, offset), false);
    if (!response)
        co_return emptyPage<Song>(page, pageSize);
    const QJsonArray playlists = listOf(dataOf(*response), K("playlists"));
    if (playlists.isEmpty())
        co_return emptyPage<Song>(page, pageSize);
    // The songs and their count sit in the "additional" object of the playlist. "songs_total" is
    // taken as the total for paging, not the number of songs on this page.
    const QJsonObject additional = json::object(entryObject(playlists.first()), K("additional"));
    QList<Song> songs = readSongs(listOf(additional, K("songs")));
    // A song is removed by its position in the whole playlist, not by its id: with offset 100, the
    // fourth song of the page gets 100 + 3 = "103". The same song can occur twice, and positions
    // tell the two apart. They describe the playlist as fetched, so they have to be read again
    // after a change.
    for (qsizetype i = 0; i < songs.size(); ++i)
        songs[i].removeId = number(offset + i);
    co_return pageOf(songs, json::optInt(additional, K("songs_total")), page, pageSize);
}

// New playlists go into the personal library, while the listings read from all libraries. The
// result is the new id, or nullopt when the answer carries none.
QCoro::Task<std::optional<QString>> AudioStationService::createPlaylist(QString name)
{
    const auto response = co_await call(api("Playlist"), QStringLiteral("create"), 2,
                                        {{QStringLiteral("name"), name}, {QStringLiteral("library"), QStringLiteral("personal")}},
                                        true);
    if (!response)
        co_return std::nullopt;
    co_return json::optText(dataOf(*response), K("id"));
}

QCoro::Task<bool> AudioStationService::deletePlaylist(QString playlistId)
{
    const auto response =
        co_await call(api("Playlist"), QStringLiteral("delete"), 2, {{QStringLiteral("id"), playlistId}}, true);
    if (!response)
        co_return false;
    // Called only for its check, and the returned object is dropped. A refused request throws
    // here, so true means that the server accepted it.
    replyOf(*response);
    co_return true;
}

// Makes one kind of change per call, chosen in this order: replace or remove a range, append
// songs, rename. A new name given together with songs to add is therefore not sent.
QCoro::Task<bool> AudioStationService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    QueryItems params;
    QString method = QStringLiteral("updatesongs");
    // Exactly two entries are read as a range and not as two song ids: the first is the position,
    // the second the number of songs. {"3", "1"} addresses one song at position 3, and the songs
    // to add, if there are any, go along in the same request.
    if (update.itemIdsToRemove.size() == 2) {
        params = {{QStringLiteral("offset"), update.itemIdsToRemove.at(0)},
                  {QStringLiteral("limit"), update.itemIdsToRemove.at(1)},
                  {QStringLiteral("id"), playlistId},
                  {QStringLiteral("songs"), update.songIdsToAdd.join(QLatin1Char(','))}};
    } else if (!update.songIdsToAdd.isEmpty()) {
        // Adding alone: the limit of 0 covers no existing song, and -1 lies outside the positions
        // handed out by getPlaylistSongs(), which start at 0.
        params = {{QStringLiteral("offset"), QStringLiteral("-1")},
                  {QStringLiteral("limit"), QStringLiteral("0")},
                  {QStringLiteral("id"), playlistId},
                  {QStringLiteral("songs"), update.songIdsToAdd.join(QLatin1Char(','))}};
    } else {
        method = QStringLiteral("rename");
        params = {{QStringLiteral("id"), playlistId}, {QStringLiteral("new_name"), update.name.value_or(QString())}};
    }
    const auto response = co_await call(api("Playlist"), method, 2, params, true);
    if (!response)
        co_return false;
    replyOf(*response);
    co_return true;
}

// ---------------------------------------------------------------- ratings

QCoro::Task<bool> AudioStationService::setRating(int rating, RatingTarget target)
{
    // Only songs are rated here. A target without a song id is answered with false before any
    // request is sent.
    if (!target.songId)
        co_return false;
    const auto response = co_await call(api("Song"), QStringLiteral("setrating"), 3,
                                        {{QStringLiteral("id"), *target.songId}, {QStringLiteral("rating"), number(rating)}},
                                        true);
    if (!response)
        co_return false;
    replyOf(*response);
    co_return true;
}

// A star is a rating of 5, the same value getSongs() filters by for favourites, so the two must be
// changed together. An earlier rating of the song is overwritten.
QCoro::Task<bool> AudioStationService::star(StarTarget target)
{
    if (!target.starredSongId)
        co_return false;
    co_return co_await setRating(5, RatingTarget{target.starredSongId, {}, {}});
}

// Sets the rating to 0, which matches the filter getSongs() uses for songs that are not
// favourites.
QCoro::Task<bool> AudioStationService::unstar(StarTarget target)
{
    if (!target.starredSongId)
        co_return false;
    co_return co_await setRating(0, RatingTarget{target.starredSongId, {}, {}});
}

// ---------------------------------------------------------------- folders, search, lyrics

QCoro::Task<PagedResult<FolderEntry>> AudioStationService::getFolderItems(int page, std::optional<QString> folderId,
                                                                         int pageSize)
{
    QueryItems params{{QStringLiteral("library"), QStringLiteral("all")},
                      {QStringLiteral("limit"), number(pageSize)},
                      {QStringLiteral("offset"), offsetOf(page, pageSize)},
                      {QStringLiteral("additional"), kSongAdditional},
                      {QStringLiteral("sort_by"), QStringLiteral("song_rating")},
                      {QStringLiteral("sort_direction"), QStringLiteral("ASC")}};
    // Without a folder id the request lists the top level. The same condition is passed to the
    // folder reader below, as !folderId.
    appendIf(params, "id", folderId);
    const auto response = co_await call(api("Folder"), QStringLiteral("list"), 2, params, true);
    if (!response)
        co_return emptyPage<FolderEntry>(1, pageSize);
    const QJsonObject data = dataOf(*response);
    QList<FolderEntry> entries;
    // Counts songs only, so their indexes have no gaps: a folder followed by two files gives the
    // files 0 and 1. The count starts again on each page.
    int songs = 0;
    for (const QJsonValue& value : listOf(data, K("items"))) {
        const QJsonObject entry = entryObject(value);
        // Entries of any other type, or of none, are skipped, so a page can hold fewer entries
        // than the server sent. The order of folders and files is kept.
        const std::optional<QString> type = json::optText(entry, K("type"));
        if (type == QLatin1String("folder"))
            entries.append(parseAudioStationFolder(entry, !folderId, server().id()));
        else if (type == QLatin1String("file"))
            entries.append(parseAudioStationSong(entry, songs++, server().id(), clock()));
    }
    co_return pageOf(entries, json::optInt(data, K("total")), page, pageSize);
}

// One request fills all three lists, and the search options are ignored. Each list has to be
// present in the answer, even when it is empty; a missing one throws.
QCoro::Task<SearchResult> AudioStationService::serverSearch(QString searchText, SearchOptions)
{
    SearchResult result;
    const auto response = co_await call(api("Search"), QStringLiteral("list"), 1,
                                        {{QStringLiteral("library"), QStringLiteral("all")},
                                         {QStringLiteral("keyword"), searchText},
                                         {QStringLiteral("limit"), number(kSearchLimit)},
                                         {QStringLiteral("offset"), QStringLiteral("0")},
                                         {QStringLiteral("sort_by"), QStringLiteral("title")},
                                         {QStringLiteral("sort_direction"), QStringLiteral("ASC")},
                                         {QStringLiteral("additional"), kSongAdditional}},
                                        true);
    if (!response)
        co_return result;
    const QJsonObject data = dataOf(*response);
    result.artists = readArtists(listOf(data, K("artists")));
    for (const QJsonValue& entry : listOf(data, K("albums")))
        result.albums.append(parseAudioStationAlbum(entryObject(entry), server().id(), clock()));
    result.songs = readSongs(listOf(data, K("songs")));
    co_return result;
}

// Asks for the lyrics of the song itself first and searches by title and artist only when that
// text is missing or blank. A refused first request throws, and a server without the Lyrics API
// gives an empty list without a search.
QCoro::Task<QList<LyricsInfo>> AudioStationService::getLyrics(LyricsQuery query)
{
    const auto response =
        co_await call(api("Lyrics"), QStringLiteral("getlyrics"), 2, {{QStringLiteral("id"), query.songId}}, true);
    if (!response)
        co_return QList<LyricsInfo>{};
    const std::optional<QString> lyrics = json::optText(dataOf(*response), K("lyrics"));
    // Trimming serves the test only; the text is returned with its original whitespace.
    if (lyrics && !lyrics->trimmed().isEmpty())
        co_return QList<LyricsInfo>{
            LyricsInfo{query.title, query.artist, query.songId, QStringLiteral("AudioStation API"), *lyrics}};
    co_return co_await searchServerLyrics(query);
}

// A failed search is traced and answered with an empty list, in contrast to querySongList(), which
// raises its failure. Missing lyrics do not stop a song from playing.
QCoro::Task<QList<LyricsInfo>> AudioStationService::searchServerLyrics(LyricsQuery query)
{
    QList<LyricsInfo> found;
    std::exception_ptr failure;
    try {
        const auto response = co_await call(api("LyricsSearch"), QStringLiteral("searchlyrics"), 2,
                                            {{QStringLiteral("title"), query.title},
                                             {QStringLiteral("artist"), query.artist},
                                             {QStringLiteral("limit"), number(query.limit)},
                                             {QStringLiteral("additional"), QStringLiteral("full_lyrics")}},
                                            true);
        if (!response)
            co_return found;
        QSet<QString> seen;
        // A missing list counts as no hits here, where listOf() would throw.
        for (const QJsonValue& value : json::optArray(dataOf(*response), K("lyrics")).value_or(QJsonArray())) {
            const QJsonObject entry = entryObject(value);
            // The id is read in its text form, whether it is sent as text or as a number. Of
            // several hits with the same id the first is kept.
            const QString id = json::textForm(entry.value(K("id")));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            // A hit without the full text is still returned, with empty lyrics, so title, artist
            // and source remain available.
            const auto additional = json::optObject(entry, K("additional"));
            found.append(LyricsInfo{json::optText(entry, K("title")).value_or(QString()),
                                    json::optText(entry, K("artist")).value_or(QString()), id,
                                    json::optText(entry, K("plugin")).value_or(QString()),
                                    additional ? json::optText(*additional, K("full_lyrics")).value_or(QString())
                                               : QString()});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Hits read before the failure are dropped too: the caller gets either the complete answer or
    // none.
    if (failure) {
        consoleTrace(QStringLiteral("failed to search lyrics: ") + describeError(failure));
        co_return QList<LyricsInfo>{};
    }
    co_return found;
}

// ---------------------------------------------------------------- URLs

QString AudioStationService::streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                                       AudioQuality quality)
{
    // The URL carries the sid current at this moment. One built before a new sign-in still points
    // to the old session, so it should be built when needed and not kept.
    return streamUrlFor(*this, songId, format, partKeys, quality);
}

QStringList AudioStationService::coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                                          const QString& coverArtId, CoverType type)
{
    // Cover URLs carry the sid as well, so the same rule applies to them.
    return coverUrlFor(*this, itemId, albumTitle, artistText, coverArtId, type);
}

} // namespace velorin
