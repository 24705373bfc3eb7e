/*
 * Serves a music library through two interfaces of one server: native JSON paths under "api/",
 * sent by nativeSend, and Subsonic paths under "rest/", sent by subsonicApiGet. Signing in posts
 * to "auth/login", and acceptToken stores the answer in the credentials the service shares with
 * its configuration. Native list calls turn a page into "_start" and "_end", then hand the answer
 * to nativePage, which reads the elements and takes the total from a header. Song queries with a
 * genre leave this path for the Subsonic one. Answers of the wrong JSON shape mostly end in a
 * ReadError.
 */
#include "server/subsonic/navidrome_service.h"
#include "model/unreadable_items.h"
#include "server/urls/url_join.h"

#include "model/navidrome_readers.h"
#include "model/read_error.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_extra.h"
#include "server/auth/request_operations.h"
#include "server/auth/sort_words.h"
#include "server/config/music_server_info.h"
#include "server/errors/relogin_interceptor.h"
#include "server/hosts/login_with_fallback.h"
#include "server/search/navidrome_records.h"
#include "server/search/playlist_query_parts.h"
#include "server/search/search_fan_out.h"
#include "server/subsonic/subsonic_family_helpers.h"
#include "server/subsonic/subsonic_json_envelope.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velorin {

namespace {

QString number(qint64 value) { return QString::number(value); }

// "X-Total-Count" as a number; 0 when the server leaves it out.
qint64 totalCount(const HttpResponse& response)
{
    const QByteArray text = response.header("X-Total-Count");
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Spaces around the digits are accepted, but text such as "12a" raises: a broken total must
    // not pass for the 0 that stands for a missing header.
    const qint64 total = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ReadError(QStringLiteral("X-Total-Count is not a number: ") + QString::fromLatin1(text));
    return total;
}

// A null or undefined answer counts as an empty list, so the caller's loop runs zero times; an
// object, text or number raises instead.
QJsonArray jsonList(const HttpResponse& response)
{
    const QJsonValue data = response.json();
    if (data.isNull() || data.isUndefined())
        return {};
    if (!data.isArray())
        throw ReadError(QStringLiteral("Expected a JSON list"));
    return data.toArray();
}

// QJsonValue::toObject() turns a value of the wrong type into an empty object without a word, so
// the type is checked first. `what` only names the value in the error.
QJsonObject jsonObject(const QJsonValue& value, const QString& what)
{
    if (!value.isObject())
        throw ReadError(QStringLiteral("Expected a JSON object: ") + what);
    return value.toObject();
}

// The value at `key`, which must be present.
QJsonValue required(const QJsonObject& object, const QString& key)
{
    // QJsonObject gives undefined for an absent key, while a key holding JSON null counts as
    // present and is returned as null.
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw ReadError(QStringLiteral("Missing key: ") + key);
    return value;
}

// The list at `key`, empty when the server left it out.
QJsonArray optionalList(const QJsonObject& object, const QString& key)
{
    // Only an absent key gives the empty list. A key holding null is not undefined, so it raises
    // like any other value that is not a list.
    const QJsonValue list = object.value(key);
    if (list.isUndefined())
        return {};
    if (!list.isArray())
        throw ReadError(key + QStringLiteral(" is not a list"));
    return list.toArray();
}

// One page of a native list answer, each element read by `read`, the total from "X-Total-Count".
template <typename Read>
auto nativePage(const HttpResponse& response, const QString& what, Read read, qint64 page, qint64 pageSize)
{
    // The element type follows from what `read` returns for an object, so one template serves
    // songs, albums, artists and playlists.
    QList<decltype(read(QJsonObject()))> items;
    // The tally has to exist before the first element is read and is told to the result after the
    // last one, so keep it around the loop. The object check sits inside the callable, so an
    // element that is no object fails in the same place as one with a bad field.
    const UnreadableTally tally;
    for (const QJsonValue& item : jsonList(response))
        appendReadableJsonItem(items, what, item, [&] { return read(jsonObject(item, what)); });
    auto result = pageOf(items, totalCount(response), page, pageSize);
    tally.tell(result);
    return result;
}

// Only the first option counts, since one "_sort" and one "_order" are sent; later options are
// ignored.
SortOption firstSort(const QList<SortOption>& options, SortOption fallback)
{
    return options.isEmpty() ? fallback : options.first();
}

// "_start" and "_end" of one page.
QPair<QString, QString> pageBounds(int pageSize, int page)
{
    // Pages count from 1: page 3 of size 50 gives "100" and "150", the end being the next page's
    // start. The size is widened before multiplying so large pages do not overflow int. A size of
    // 0 gives "0" and "0" for any page.
    return {number(qint64(pageSize) * (page - 1)), number(qint64(pageSize) * page)};
}

// An unset filter is left out of the query altogether. One that holds an empty text is still sent,
// with an empty value.
void appendFilters(QueryItems& query, std::initializer_list<QPair<QString, std::optional<QString>>> filters)
{
    for (const auto& [key, value] : filters)
        if (value)
            query.append({key, *value});
}

std::optional<QString> ratingWord(const std::optional<double>& rating)
{
    if (!rating)
        return std::nullopt;
    // The fraction is cut off, not rounded: 4.5 is sent as "4".
    return number(qint64(*rating));
}

// Three cases: unset leaves the filter out, while false is sent as "false" and so differs from not
// asking.
std::optional<QString> starredWord(const std::optional<bool>& favourite)
{
    if (!favourite)
        return std::nullopt;
    return *favourite ? QStringLiteral("true") : QStringLiteral("false");
}

QByteArray jsonBody(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace

NavidromeService::NavidromeService(ServerConfig& server, HttpClient* httpClient, QObject* parent, const Clock& clock)
    : SubsonicFamilyService(server, httpClient, clock, parent)
{
}

// Called for its check alone; the JSON it returns is dropped.
void NavidromeService::checkSubsonicApiAnswer(const HttpResponse& response) { checkedSubsonicJson(response); }

// The common way to the native interface. The arguments are taken by value because a coroutine can
// outlive its caller's temporaries, and references to them would dangle after a suspension.
QCoro::Task<HttpResponse> NavidromeService::nativeSend(QByteArray method, QString path, QueryItems query,
                                                       QByteArray body)
{
    HttpRequestOptions request = buildRequest(path, std::move(query), AuthPlacement::headers);
    request.method = std::move(method);
    // Calls without a body, such as the GET and DELETE ones, go out without a content type.
    if (!body.isEmpty()) {
        request.body = std::move(body);
        request.setHeader("Content-Type", "application/json");
    }
    HttpClient* client = httpClient();
    if (!client)
        throw std::logic_error("The server client has no HTTP client");
    // The status is not looked at here. Callers that must tell success from refusal, such as the
    // playlist edits, compare it with 200 themselves.
    co_return co_await client->send(std::move(request));
}

// ---- sign-in and connection ----

void NavidromeService::acceptToken(const QJsonObject& answer)
{
    // Shared by signInRequest and relogin. The token is parsed first, so an answer that cannot be
    // read raises before the expiry or the connected flag changes; the notification comes last so
    // that listeners find all three in place.
    requireCredentials().navidromeToken = NavidromeToken::fromJson(answer);
    // The expiry is counted from the local clock at the moment of the answer, not read from it.
    // addSecs takes seconds, hence the factor 60: a lifetime of 10 minutes would give 600.
    setTokenExpiry(clock().now().addSecs(kTokenLifetimeMinutes * 60));
    setConnected(true);
    notifyConfigurationChanged();
}

// Makes one attempt at the current base address, through the service's own client. Another status
// than 200 is reported as false, while a 200 whose body is no JSON object raises.
QCoro::Task<bool> NavidromeService::signInRequest()
{
    const ServerCredentials& credentials = requireCredentials();
    HttpClient* client = httpClient();
    if (!client)
        throw std::logic_error("The server client has no HTTP client");
    HttpRequestOptions request;
    request.url = joinUrl(currentBaseUrl(), QStringLiteral("auth/login"));
    // The request is built by hand rather than by buildRequest, so the extras naming the server
    // kind have to be attached here.
    request.extras = makeRequestExtra(MusicServerType::navidrome);
    request.setHeader("Content-Type", "application/json");
    const HttpResponse response = co_await httpPost(*client, {}, {}, toJsonBody(loginBody(credentials, kind())),
                                                    std::move(request));
    if (response.status != 200)
        co_return false;
    acceptToken(jsonObject(response.json(), QStringLiteral("auth/login")));
    co_return true;
}

// Gets a fresh token with the stored credentials. It returns false only when there are none to
// sign in with; a failed request or an unreadable answer leaves as an exception.
QCoro::Task<bool> NavidromeService::relogin()
{
    if (!currentCredentials(server()))
        co_return false;
    const QByteArray body = toJsonBody(loginBody(requireCredentials(), kind()));
    // A separate client is used instead of the service's own. It is owned by the coroutine frame,
    // so it lives until the answer has arrived.
    const std::unique_ptr<HttpClient> plain = createPlainHttpClient();
    HttpRequestOptions request;
    request.url = joinUrl(currentBaseUrl(), QStringLiteral("auth/login"));
    request.setHeader("Content-Type", "application/json");
    const HttpResponse response = co_await httpPost(*plain, {}, {}, body, std::move(request));
    acceptToken(jsonObject(response.json(), QStringLiteral("auth/login")));
    co_return true;
}

QCoro::Task<bool> NavidromeService::login()
{
    // The lambda holds `this`, so the service must outlive the returned task. signInRequest reads
    // the base address anew on each call, so a repeated attempt goes to whichever address is
    // current by then.
    return loginWithHostFallback(*this, [this] { return signInRequest(); });
}

QCoro::Task<MusicServerInfo> NavidromeService::getServerInfo()
{
    // Both at once: the scan state, and one song for the library's total.
    auto scanTask = subsonicApiGet(subsonicApiRequest(QStringLiteral("rest/getScanStatus"), {}));
    // The bounds 0 and 1 keep the answer to a single song; the song itself is never read, only the
    // total in the header.
    auto countTask = nativeSend("GET", QStringLiteral("api/song"),
                                {{QStringLiteral("_end"), QStringLiteral("1")},
                                 {QStringLiteral("_order"), QStringLiteral("ASC")},
                                 {QStringLiteral("_sort"), QStringLiteral("title")},
                                 {QStringLiteral("_start"), QStringLiteral("0")}});
    // Both tasks are awaited before anything is raised, so a failed scan request does not abandon
    // the count request halfway. If both fail, the scan's failure is the one passed on.
    std::exception_ptr failure;
    std::optional<HttpResponse> scan;
    std::optional<HttpResponse> count;
    try {
        scan = co_await scanTask;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        count = co_await countTask;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);

    // With no failure kept, both optionals hold an answer, so they can be dereferenced from here
    // on.
    MusicServerInfo info = MusicServerInfo::fromJson(checkedSubsonicJson(*scan));
    if (!info.scanStatus)
        throw ReadError(QStringLiteral("getScanStatus: no scanStatus"));
    // The count from the scan answer is replaced by the song total, which is 0 when the header is
    // missing. The info is stored before the notification, so listeners read the new values.
    info.scanStatus->count = totalCount(*count);
    server().info = info;
    notifyConfigurationChanged();
    co_return info;
}

// ---- native lists ----

QCoro::Task<PagedResult<Song>> NavidromeService::getSongs(SongQuery query)
{
    // A genre takes over the whole query: only the genre and the page are passed on, and the sort
    // and the other filters play no part.
    if (query.genre)
        co_return co_await songsByGenre(*query.genre, query.page, query.pageSize);
    SortOption sort = firstSort(query.sortOptions, SortOption{Sort::recentAdd, true});
    // Random order wins over any sort option the query carries.
    if (query.random)
        sort = SortOption{Sort::random, false};
    const auto [start, end] = pageBounds(query.pageSize, query.page);
    QueryItems params{{QStringLiteral("_end"), end},
                      {QStringLiteral("_order"), serverSortOrder(sort, kind())},
                      {QStringLiteral("_sort"), serverSortKey(sort.sort, kind())},
                      {QStringLiteral("_start"), start}};
    // The filters add up, and those left unset are not sent. A query for favourites of one album
    // sends "album_id" and "starred" besides the sort and the bounds.
    appendFilters(params, {{QStringLiteral("album_id"), query.albumId},
                           {QStringLiteral("artist_id"), query.artistId},
                           {QStringLiteral("starred"), starredWord(query.favourite)},
                           {QStringLiteral("title"), query.searchText},
                           {QStringLiteral("rating"), ratingWord(query.rating)},
                           {QStringLiteral("suffix"), query.suffix}});
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/song"), params);
    co_return nativePage(
        response, QStringLiteral("song"), [this](const QJsonObject& item) { return navidromeSongFromJson(*this, item); },
        query.page, query.pageSize);
}

// The paging arguments are ignored: the album is asked for in one request. With a page size of 0
// both bounds become "0" whatever the page, the same pair getArtists sends.
QCoro::Task<PagedResult<Song>> NavidromeService::getAlbumSongs(QString albumId, int, int)
{
    SongQuery query;
    query.pageSize = 0;
    query.sortOptions = {SortOption{Sort::album, false}};
    query.albumId = albumId;
    PagedResult<Song> result = co_await getSongs(query);
    // Describes the result as one single page, whatever page number the default query carried.
    result.page = 1;
    result.pageSize = 0;
    co_return result;
}

QCoro::Task<PagedResult<Album>> NavidromeService::getAlbums(AlbumQuery query)
{
    // A genre is answered without a request, by an empty page whose total is unknown rather than
    // 0.
    if (query.genre)
        co_return pageOf(QList<Album>{}, std::nullopt, 1, query.pageSize);
    const SortOption sort = firstSort(query.sortOptions, SortOption{Sort::recentAdd, true});
    // The 5 below is the length of "title": a key "title" becomes "name", and text before or after
    // the first match stays. A key without "title" is sent as it is.
    QString sortWord = serverSortKey(sort.sort, kind());
    // Albums sort by name where songs sort by title.
    if (const qsizetype at = sortWord.indexOf(QLatin1String("title")); at >= 0)
        sortWord.replace(at, 5, QStringLiteral("name"));
    const auto [start, end] = pageBounds(query.pageSize, query.page);
    QueryItems params{{QStringLiteral("_start"), start},
                      {QStringLiteral("_end"), end},
                      {QStringLiteral("_order"), serverSortOrder(sort, kind())},
                      {QStringLiteral("_sort"), sortWord}};
    appendFilters(params, {{QStringLiteral("artist_id"), query.artistId},
                           {QStringLiteral("name"), query.searchText},
                           {QStringLiteral("rating"), ratingWord(query.rating)},
                           {QStringLiteral("starred"), starredWord(query.favourite)}});
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/album"), params);
    co_return nativePage(
        response, QStringLiteral("album"),
        [this](const QJsonObject& item) { return parseNavidromeAlbum(item, server().id()); }, query.page,
        query.pageSize);
}

QCoro::Task<PagedResult<Artist>> NavidromeService::getArtists(ArtistQuery query)
{
    if (query.genre)
        co_return pageOf(QList<Artist>{}, std::nullopt, 1, query.pageSize);
    // The bounds and the order are fixed. The query's page and page size do not reach the server;
    // they are only written into the result by nativePage.
    QueryItems params{{QStringLiteral("_end"), QStringLiteral("0")},
                      {QStringLiteral("_order"), QStringLiteral("ASC")},
                      {QStringLiteral("_sort"), QStringLiteral("name")},
                      {QStringLiteral("_start"), QStringLiteral("0")}};
    appendFilters(params, {{QStringLiteral("name"), query.searchText},
                           {QStringLiteral("rating"), ratingWord(query.rating)},
                           {QStringLiteral("starred"), starredWord(query.favourite)}});
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/artist"), params);
    co_return nativePage(
        response, QStringLiteral("artist"),
        [this](const QJsonObject& item) { return parseNavidromeNativeArtist(item, server().id()); }, query.page,
        query.pageSize);
}

// Only the first page can be asked for: a size of 30 sends the bounds 0 and 30, and the result is
// marked as page 1.
QCoro::Task<PagedResult<Playlist>> NavidromeService::getPlaylists(int pageSize)
{
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/playlist"),
                                                      {{QStringLiteral("_start"), QStringLiteral("0")},
                                                       {QStringLiteral("_end"), number(pageSize)},
                                                       {QStringLiteral("_sort"), QStringLiteral("name")}});
    co_return nativePage(
        response, QStringLiteral("playlist"),
        [this](const QJsonObject& item) { return navidromePlaylistFromJson(*this, item); }, 1, pageSize);
}

QCoro::Task<PagedResult<Song>> NavidromeService::getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                                  QList<SortOption> sortOptions)
{
    // Without a sort option the entries are ordered by id.
    const SortOption sort = firstSort(sortOptions, SortOption{Sort::id, false});
    const auto [start, end] = pageBounds(pageSize, page);
    const HttpResponse response
        = co_await nativeSend("GET", QStringLiteral("api/playlist/") + playlistId + QStringLiteral("/tracks"),
                              {{QStringLiteral("_end"), end},
                               {QStringLiteral("_order"), serverSortOrder(sort, kind())},
                               {QStringLiteral("_sort"), serverSortKey(sort.sort, kind())},
                               {QStringLiteral("_start"), start},
                               {QStringLiteral("playlist_id"), playlistId}});
    // An entry of a playlist carries the song's own id in "mediaFileId". It replaces the id read
    // from the entry, so that a later getSong or setRating addresses the song and not its place in
    // the list. An entry without a text there raises inside nativePage's reader rather than
    // keeping the wrong id.
    const auto readEntry = [this](const QJsonObject& entry) {
        Song song = navidromeSongFromJson(*this, entry);
        const QJsonValue mediaFileId = required(entry, QStringLiteral("mediaFileId"));
        if (!mediaFileId.isString())
            throw ReadError(QStringLiteral("mediaFileId is not a text"));
        song.id = mediaFileId.toString();
        return song;
    };
    co_return nativePage(response, QStringLiteral("playlist entry"), readEntry, page, pageSize);
}

QCoro::Task<std::optional<Playlist>> NavidromeService::getPlaylist(QString playlistId)
{
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/playlist/") + playlistId);
    const QJsonValue data = response.json();
    // An empty answer means no playlist and is not an error; any other value that is not an object
    // raises.
    if (data.isNull() || data.isUndefined())
        co_return std::nullopt;
    co_return navidromePlaylistFromJson(*this, jsonObject(data, QStringLiteral("playlist")));
}

// Unlike getPlaylist, a null answer is not turned into an empty optional: jsonObject raises
// ReadError for it. getAlbum behaves the same way.
QCoro::Task<std::optional<Song>> NavidromeService::getSong(QString songId)
{
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/song/") + songId);
    co_return navidromeSongFromJson(*this, jsonObject(response.json(), QStringLiteral("song")));
}

QCoro::Task<std::optional<Album>> NavidromeService::getAlbum(QString albumId)
{
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/album/") + albumId);
    co_return parseNavidromeAlbum(jsonObject(response.json(), QStringLiteral("album")), server().id());
}

QCoro::Task<QList<LyricsInfo>> NavidromeService::getLyrics(LyricsQuery query)
{
    // The lyrics are a field of the song's record, so the song is fetched again by its id.
    const HttpResponse response = co_await nativeSend("GET", QStringLiteral("api/song/") + query.songId);
    const Song song = navidromeSongFromJson(*this, jsonObject(response.json(), QStringLiteral("song")));
    LyricsInfo lyrics;
    lyrics.title = song.title;
    lyrics.artist = song.artists.join(QLatin1Char('/'));
    lyrics.id = query.songId;
    lyrics.plugin = QStringLiteral("Navidrome API");
    // The list has one entry even for a song without lyrics; its text is then empty, so callers
    // have to test the text and not the list's size.
    lyrics.lyric = song.lyric.value_or(QString());
    co_return QList<LyricsInfo>{lyrics};
}

// The search options are not used. This is no coroutine itself: it hands on the task of
// singleListSearch, which works on this service and needs it alive.
QCoro::Task<SearchResult> NavidromeService::serverSearch(QString searchText, SearchOptions)
{
    return singleListSearch(*this, std::move(searchText));
}

// ---- Subsonic-API reads ----

QCoro::Task<QList<Genre>> NavidromeService::getGenres()
{
    const HttpResponse response = co_await subsonicApiGet(subsonicApiRequest(QStringLiteral("rest/getGenres"), {}));
    // The outer "genres" object must be there, or the call raises; only the list inside it may be
    // missing.
    const QJsonObject genres = jsonObject(required(checkedSubsonicJson(response), QStringLiteral("genres")),
                                          QStringLiteral("genres"));
    QList<Genre> result;
    // The server leaves the list out when there are no genres.
    for (const QJsonValue& item : optionalList(genres, QStringLiteral("genre")))
        result.append(parseNavidromeGenre(jsonObject(item, QStringLiteral("genre")), server().id()));
    co_return result;
}

// The caller's count is ignored and 20 is always asked for.
QCoro::Task<QList<Song>> NavidromeService::getSimilarSongs(QString songId, int)
{
    const HttpResponse response = co_await subsonicApiGet(subsonicApiRequest(
        QStringLiteral("rest/getSimilarSongs"), {},
        {{QStringLiteral("id"), songId}, {QStringLiteral("count"), QStringLiteral("20")}}));
    const QJsonValue similar = checkedSubsonicJson(response).value(QLatin1String("similarSongs"));
    // toObject() on a missing value gives an empty object, so this lookup cannot fail and the test
    // below covers both levels. No similar songs is an ordinary empty result, but an element that
    // is no object fails the whole call, as there is no tally here.
    const QJsonValue list = similar.toObject().value(QLatin1String("song"));
    QList<Song> songs;
    if (!similar.isObject() || !list.isArray())
        co_return songs;
    for (const QJsonValue& item : list.toArray())
        songs.append(parseNavidromeSubsonicSong(jsonObject(item, QStringLiteral("song")), server().id()));
    co_return songs;
}

// Used by getSongs for queries with a genre. The Subsonic call takes a count and an offset instead
// of two bounds: page 3 of size 50 sends count 50 and offset 100.
QCoro::Task<PagedResult<Song>> NavidromeService::songsByGenre(QString genre, int page, int pageSize)
{
    const HttpResponse response = co_await subsonicApiGet(
        subsonicApiRequest(QStringLiteral("rest/getSongsByGenre"),
                           {{QStringLiteral("genre"), genre},
                            {QStringLiteral("count"), number(pageSize)},
                            {QStringLiteral("offset"), number(qint64(pageSize) * (page - 1))}}));
    const QJsonObject byGenre = jsonObject(required(checkedSubsonicJson(response), QStringLiteral("songsByGenre")),
                                           QStringLiteral("songsByGenre"));
    QList<Song> songs;
    for (const QJsonValue& item : optionalList(byGenre, QStringLiteral("song")))
        songs.append(parseNavidromeSubsonicSong(jsonObject(item, QStringLiteral("song")), server().id()));
    // The total given here is the number of songs in this answer; no count for the whole genre is
    // read.
    co_return pageOf(songs, songs.size(), page, pageSize);
}

// Builds the artist from two answers in turn: the native record for the basic data, then the
// Subsonic info for biography and similar artists. The order matters, because the native record
// replaces the whole object and would wipe what the second answer adds.
QCoro::Task<std::optional<Artist>> NavidromeService::getArtistInfo(QString artistId)
{
    Artist artist = placeholderArtist(artistId, server().id(), QStringLiteral("navidrome"));

    const HttpResponse native = co_await nativeSend("GET", QStringLiteral("api/artist/") + artistId);
    // Another status keeps the placeholder, so the Subsonic details still have an artist to go on.
    // An exception from the request is not caught and ends the call.
    if (native.status == 200)
        artist = parseNavidromeNativeArtist(jsonObject(native.json(), QStringLiteral("artist")), server().id());

    const HttpResponse response = co_await subsonicApiGet(
        subsonicApiRequest(QStringLiteral("rest/getArtistInfo"), {}, {{QStringLiteral("id"), artistId}}));
    // Without the second answer there is no result at all, even when the native record was read.
    if (response.status != 200)
        co_return std::nullopt;
    const QJsonObject info = jsonObject(required(checkedSubsonicJson(response), QStringLiteral("artistInfo")),
                                        QStringLiteral("artistInfo"));
    const QJsonValue biography = info.value(QLatin1String("biography"));
    // Set in either case: a biography that is missing or not a text clears the field.
    artist.biography = biography.isString() ? std::optional<QString>(biography.toString()) : std::nullopt;
    std::vector<Artist> similar;
    for (const QJsonValue& item : optionalList(info, QStringLiteral("similarArtist")))
        similar.push_back(parseNavidromeArtist(jsonObject(item, QStringLiteral("similarArtist")), server().id()));
    // A missing "similarArtist" list leaves an empty vector here.
    artist.similarArtists = std::move(similar);
    co_return artist;
}

// ---- edits ----

QCoro::Task<> NavidromeService::scrobble(QString songId, bool, qint64 playedAtMs)
{
    // The flag passed by the caller is not used: "submission" is fixed at "true". The time goes
    // out as a whole number of milliseconds.
    QueryItems query{{QStringLiteral("id"), songId},
                     {QStringLiteral("submission"), QStringLiteral("true")},
                     {QStringLiteral("time"), number(playedAtMs)}};
    co_await subsonicApiGet(subsonicApiRequest(QStringLiteral("rest/scrobble"), std::move(query)));
}

QCoro::Task<bool> NavidromeService::setRating(int rating, RatingTarget target)
{
    // Only the id is sent, with no word on what kind of item it belongs to.
    const QString id = ratingTargetId(target);
    const HttpResponse response = co_await subsonicApiGet(subsonicApiRequest(
        QStringLiteral("rest/setRating"), {}, {{QStringLiteral("id"), id}, {QStringLiteral("rating"), number(rating)}}));
    co_return response.status == 200;
}

QCoro::Task<bool> NavidromeService::deletePlaylist(QString playlistId)
{
    const HttpResponse response = co_await nativeSend("DELETE", QStringLiteral("api/playlist/") + playlistId);
    // Only 200 counts as deleted; any other status gives false.
    co_return response.status == 200;
}

QCoro::Task<std::optional<QString>> NavidromeService::createPlaylist(QString name)
{
    // A new playlist starts without a comment and not public.
    QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("comment"), QJsonValue::Null},
                     {QStringLiteral("public"), false}};
    const HttpResponse response = co_await nativeSend("POST", QStringLiteral("api/playlist"), {}, jsonBody(body));
    const QJsonValue id = jsonObject(response.json(), QStringLiteral("api/playlist")).value(QLatin1String("id"));
    // An object without a text id gives an empty optional, while an answer that is no object has
    // already raised above.
    if (!id.isString())
        co_return std::nullopt;
    co_return id.toString();
}

// Runs up to three requests in a fixed order: add, remove, rename. The first status other than 200
// stops it with false, and the steps before it stay done on the server, so false does not mean
// that nothing changed.
QCoro::Task<bool> NavidromeService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    const QString path = QStringLiteral("api/playlist/") + playlistId;
    // The result is dropped and the call stands ahead of the first request, so it runs even for an
    // update with nothing to change.
    requireCredentials();
    if (!update.songIdsToAdd.isEmpty()) {
        const QJsonObject body{{QStringLiteral("ids"), QJsonArray::fromStringList(update.songIdsToAdd)}};
        const HttpResponse added = co_await nativeSend("POST", path + QStringLiteral("/tracks"), {}, jsonBody(body));
        if (added.status != 200)
            co_return false;
    }
    // Songs are added by song id, but removed by the id of their entry in the playlist; the two
    // must not be mixed up.
    if (!update.itemIdsToRemove.isEmpty()) {
        QStringList parts;
        for (const QString& entryId : update.itemIdsToRemove)
            parts.append(idQueryPart(entryId));
        // The ids travel in the address, not in a body: for playlist "p1" and two entries the path
        // is "api/playlist/p1/tracks?" followed by two parts joined by "&". The test for an empty
        // list above keeps a removal without ids from being sent.
        const HttpResponse removed
            = co_await nativeSend("DELETE", path + QStringLiteral("/tracks?") + parts.join(QLatin1Char('&')));
        if (removed.status != 200)
            co_return false;
    }
    if (update.name) {
        // The server takes every key sent as a change: only the name goes.
        const QJsonObject body{{QStringLiteral("name"), *update.name}};
        const HttpResponse renamed = co_await nativeSend("PUT", path, {}, jsonBody(body));
        if (renamed.status != 200)
            co_return false;
    }
    // Also reached when the update holds no change, without any request sent.
    co_return true;
}

} // namespace velorin
