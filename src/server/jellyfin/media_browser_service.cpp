/*
 * Implements the calls that the Jellyfin and Emby clients share: it builds requests, sends them
 * through the HTTP client and turns JSON replies into library records. isEmby() picks the paths,
 * fields and parsers where the two servers differ. The server configuration is the shared state:
 * sign-in fills its token and user id, getSections fills its sections and selected key, and later
 * requests and record readers draw on them. Paged library queries therefore await getSections
 * before they build their parameters, and changes to the stored state are followed by
 * notifyChanged().
 */
#include "server/jellyfin/media_browser_service.h"
#include "server/urls/url_join.h"
#include "model/unreadable_items.h"

#include "model/date_helpers.h"
#include "model/jellyfin/jellyfin_readers.h"
#include "model/json_fields.h"
#include "model/read_error.h"
#include "model/record_identity.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_operations.h"
#include "server/auth/sort_words.h"
#include "server/config/music_service_config.h"
#include "server/errors/console_trace.h"
#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "server/http/reply_summary.h"
#include "server/hosts/login_with_fallback.h"
#include "server/hosts/ping_host.h"
#include "server/jellyfin/jellyfin_section.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"

#include <QJsonDocument>

#include <stdexcept>

namespace velorin {

namespace {

using K = QLatin1String;

// Every item of a list reply, read as `T`.
template <class T, class Read>
QList<T> readEach(const QJsonObject& reply, Read read)
{
    // replyItems runs before any item is read, so a reply without a list throws as a whole.
    // itemObject runs inside the callback, which puts a non-object entry under
    // appendReadableJsonItem's handling, together with the failures of the reader itself.
    QList<T> items;
    for (const QJsonValue& item : replyItems(reply))
        appendReadableJsonItem(items, QStringLiteral("item"), item, [&] { return read(itemObject(item)); });
    return items;
}

// Counted from the moment a sign-in is stored; the reply's own content has no influence on it.
constexpr int kSessionMinutes = 30;
constexpr int kSearchPageSize = 500;

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Takes the options by value, so the temporary returned by request() can be passed straight in and
// moved through.
HttpRequestOptions withMethod(HttpRequestOptions options, QByteArray method)
{
    options.method = std::move(method);
    return options;
}

// An exception_ptr can't be inspected directly, so it is rethrown here and caught by type.
// HttpError comes first to get its own toString() text; the final catch keeps a thrown
// non-standard type from escaping while an error is being reported.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.toString();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Every page of songs or albums whose text matches, 500 at a time.
template <typename T, typename Query>
QCoro::Task<QList<T>> allMatching(MusicService* client, QString searchText)
{
    // Pages are fetched one after another because isLastPage needs the finished page to decide
    // whether to go on. With 500 per page, pages 1, 2 and 3 start at items 0, 500 and 1000. A
    // failure on any page leaves through the task, and the items collected so far are lost.
    QList<T> found;
    for (int page = 1;; ++page) {
        Query query;
        query.pageSize = kSearchPageSize;
        query.page = page;
        query.searchText = searchText;
        PagedResult<T> result;
        if constexpr (std::is_same_v<T, Song>)
            result = co_await client->getSongs(query);
        else
            result = co_await client->getAlbums(query);
        found.append(result.items);
        if (isLastPage(result))
            break;
    }
    co_return found;
}

QCoro::Task<QList<Artist>> artistsMatching(MusicService* client, QString searchText)
{
    // Size 0 makes getArtists leave out "Limit" and start at index 0, so a single request without
    // a cap replaces the page loop used for songs and albums.
    ArtistQuery query;
    query.pageSize = 0;
    query.searchText = searchText;
    const PagedResult<Artist> result = co_await client->getArtists(query);
    co_return result.items;
}

// Awaits every started task, so none is left running on its own, then raises the first failure.
template <typename A, typename B, typename C>
QCoro::Task<std::tuple<A, B, C>> awaitAll(QCoro::Task<A> a, QCoro::Task<B> b, QCoro::Task<C> c)
{
    // Each failure is kept instead of leaving at once, so the remaining tasks are still awaited.
    // "First" means first in the order a, b, c, not in time: if c fails early and a fails later,
    // the error from a is the one raised.
    std::exception_ptr failure;
    std::optional<A> ra;
    std::optional<B> rb;
    std::optional<C> rc;
    try { ra = co_await std::move(a); } catch (...) { failure = std::current_exception(); }
    try { rb = co_await std::move(b); } catch (...) { if (!failure) failure = std::current_exception(); }
    try { rc = co_await std::move(c); } catch (...) { if (!failure) failure = std::current_exception(); }
    // This must come before the results are unpacked, because a failed task leaves its optional
    // empty.
    if (failure)
        std::rethrow_exception(failure);
    co_return std::tuple<A, B, C>{std::move(*ra), std::move(*rb), std::move(*rc)};
}

} // namespace

// ---------------------------------------------------------------- reply helpers

QJsonObject replyObject(const HttpResponse& response)
{
    // An array, a plain value or null at the top level is refused. The HTTP status is not looked
    // at here, so callers that treat an error status differently must test it themselves.
    const QJsonValue value = response.json();
    if (!value.isObject())
        throw ReadError(QStringLiteral("the reply is not a JSON object (") + replySummary(response) + QLatin1Char(')'));
    return value.toObject();
}

QJsonObject itemObject(const QJsonValue& item)
{
    if (!item.isObject())
        throw ReadError(QStringLiteral("an item of the reply is not an object"));
    return item.toObject();
}

QJsonArray replyItems(const QJsonObject& reply)
{
    // A missing "Items" reads as undefined and throws just like one of the wrong type. An empty
    // array is a valid answer with no results.
    const QJsonValue items = reply.value(K("Items"));
    if (!items.isArray())
        throw ReadError(QStringLiteral("the reply has no \"Items\" list"));
    return items.toArray();
}

std::optional<qint64> replyTotal(const QJsonObject& reply)
{
    // This is the server's count of all matches, which can be larger than the number of items in
    // the page; getServerInfo relies on that to count songs from a one-item request.
    return json::optInt(reply, K("TotalRecordCount"));
}

QueryItems mediaBrowserSortQuery(QList<SortOption> sortOptions, bool albumList)
{
    // No requested order means recently added, descending.
    if (sortOptions.isEmpty())
        sortOptions = {SortOption{Sort::recentAdd, true}};
    QStringList keys;
    for (const SortOption& option : sortOptions)
        keys.append(serverSortKey(option.sort, MusicServerType::jellyfin));
    // The keys keep the caller's order, so the first one decides and later ones break ties. Album
    // lists get the name as a last tie-breaker, so two options with keys A and B become
    // "A,B,SortName".
    QString sortBy = keys.join(QLatin1Char(','));
    if (albumList)
        sortBy += QStringLiteral(",SortName");
    // One direction is sent for the whole list, taken from the first option. first() is valid
    // because an empty list was replaced above.
    return {{QStringLiteral("SortBy"), sortBy},
            {QStringLiteral("SortOrder"), serverSortOrder(sortOptions.first(), MusicServerType::jellyfin)}};
}

// Pages count from 1: page 3 with 500 per page gives 2 * 500 = "1000". Widening to 64 bits before
// the multiplication keeps high page numbers from overflowing an int, and a page size of 0 gives
// "0" for any page.
QString startIndexOf(int page, int pageSize) { return QString::number(qint64(pageSize) * (page - 1)); }

// ---------------------------------------------------------------- common pieces

MediaBrowserService::MediaBrowserService(ServerConfig& server, HttpClient* httpClient)
    : MusicService(server, httpClient)
{
}

// An absent user id becomes an empty string, so callers can join it into paths without testing an
// optional.
QString MediaBrowserService::userId() const { return requireCredentials().userId.value_or(QString()); }

QString MediaBrowserService::username() const { return requireCredentials().username; }

std::optional<QString> MediaBrowserService::selectedSection() const
{
    // An unset key and an empty one both count as no selection. Callers can then add "ParentId"
    // whenever a value comes back, without sending a blank one.
    const auto& key = server().selectedSectionKey;
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

HttpRequestOptions MediaBrowserService::request(const QString& path, QueryItems query)
{
    // The credentials travel in the headers, so the query list holds just the parameters given by
    // the caller.
    return buildRequest(path, std::move(query), AuthPlacement::headers);
}

void MediaBrowserService::renewAuthentication(HttpRequestOptions& options)
{
    // A prepared request can carry its token as the "api_key" query item instead of in the
    // headers. The place where the old token sits decides which one is replaced; without such an
    // item the base class does the renewal.
    const auto tokenInQuery = std::find_if(options.query.begin(), options.query.end(),
                                           [](const auto& item) { return item.first == QLatin1String("api_key"); });
    if (tokenInQuery == options.query.end()) {
        MusicService::renewAuthentication(options);
        return;
    }
    // The value is replaced in place, which keeps the other query items and their order. With no
    // stored token the old value stays.
    if (const auto credentials = currentCredentials(server()); credentials && credentials->token)
        tokenInQuery->second = *credentials->token;
}

void MediaBrowserService::notifyChanged() const
{
    server().notifyChanged();
}

QString MediaBrowserService::withYearField(const QString& fields) const
{
    // Emby gets the production year as an extra requested field: "SortName" becomes
    // "SortName,ProductionYear", while for Jellyfin the list is returned unchanged.
    return isEmby() ? fields + QStringLiteral(",ProductionYear") : fields;
}

QString MediaBrowserService::songFields() const
{
    return withYearField(QStringLiteral("AudioInfo,SortName,MediaSources,DateCreated"));
}

Song MediaBrowserService::readSong(const QJsonObject& item) const
{
    // The record is stamped with the section selected at the time of reading, not with one named
    // by the item. Changing the selection between request and reading would therefore change the
    // section on the result.
    return parseJellyfinSong(item, selectedSectionKey(), server().id(), isEmby(), clock());
}

Album MediaBrowserService::readAlbum(const QJsonObject& item) const
{
    // Albums have a separate parser for each server, whereas songs, artists and playlists share
    // one that takes isEmby() as an argument.
    return isEmby() ? parseEmbyAlbum(item, selectedSectionKey(), server().id(), clock())
                    : parseJellyfinAlbum(item, selectedSectionKey(), server().id(), clock());
}

Artist MediaBrowserService::readArtist(const QJsonObject& item) const
{
    return parseJellyfinArtist(item, selectedSectionKey(), server().id(), isEmby(), clock());
}

Playlist MediaBrowserService::readPlaylist(const QJsonObject& item) const
{
    // The signed-in user's name is handed to the parser along with the item.
    return parseJellyfinPlaylist(item, username(), selectedSectionKey(), server().id(), isEmby(), clock());
}

QList<Song> MediaBrowserService::readSongs(const QJsonArray& items) const
{
    // Takes the bare array so that callers can test the status before they unpack the list. As in
    // readEach, the object check sits inside the callback, so a malformed entry is handled as an
    // unreadable item.
    QList<Song> songs;
    songs.reserve(items.size());
    for (const QJsonValue& item : items)
        appendReadableJsonItem(songs, QStringLiteral("song"), item, [&] { return readSong(itemObject(item)); });
    return songs;
}

template <typename T>
PagedResult<T> MediaBrowserService::emptyPage(int pageSize) const
{
    // Used to answer a query without contacting the server. It reports page 1 whatever page was
    // asked for, and keeps the requested size.
    PagedResult<T> result;
    result.page = 1;
    result.pageSize = pageSize;
    return result;
}

// ---------------------------------------------------------------- sign-in

void MediaBrowserService::storeSignIn(const QJsonObject& reply)
{
    // This is a reference into the stored configuration, so the assignments below take effect at
    // once for later requests. Both values are overwritten even when the reply lacks them, which
    // leaves no token or user id from an earlier session behind.
    ServerCredentials& credentials = requireCredentials();
    credentials.token = json::optText(reply, K("AccessToken"));
    const QJsonValue user = reply.value(K("User"));
    credentials.userId = user.isObject() ? json::optText(user.toObject(), K("Id")) : std::nullopt;
    setConnected(true);
    // Listeners are told after the token, user id and connected flag are all set, so they don't
    // see a half-finished sign-in.
    notifyChanged();
    // 30 * 60 gives 1800 seconds, measured with the service's clock so that a substituted clock
    // also controls expiry.
    setTokenExpiry(clock().now().addSecs(kSessionMinutes * 60));
}

QCoro::Task<bool> MediaBrowserService::signIn()
{
    const ServerCredentials& credentials = requireCredentials();
    HttpRequestOptions options;
    options.url = joinUrl(currentBaseUrl(), QStringLiteral("Users/AuthenticateByName"));
    options.headers = authHeaders(credentials, kind());
    options.setHeader("content-type", "application/json");
    // The kind alone: a refused sign-in must never start a re-login.
    options.extras = makeRequestExtra(kind());
    // The response is held outside the try block because it is needed after it; the optional
    // allows that without an empty response being built first.
    std::optional<HttpResponse> answered;
    try {
        answered = co_await httpPost(*httpClient(), QString(), {}, toJsonBody(loginBody(credentials, kind())), options);
    } catch (...) {
        // The error is converted before it goes on, so callers of login see the form
        // asSignInRefusal gives it and not the raw transport failure.
        std::rethrow_exception(asSignInRefusal(options, std::current_exception()));
    }
    const HttpResponse& response = *answered;
    // Any other status that arrives as a normal response means false, and the stored credentials
    // stay untouched.
    if (response.status != 200)
        co_return false;
    // A body that is not an object throws here, before anything is stored.
    storeSignIn(replyObject(response));
    co_return true;
}

QCoro::Task<bool> MediaBrowserService::login()
{
    // signIn is passed as a callable rather than a started task, so it can be run more than once.
    // It reads currentBaseUrl() on each run and so follows a change of host between attempts.
    return loginWithHostFallback(*this, [this] { return signIn(); });
}

QCoro::Task<bool> MediaBrowserService::relogin()
{
    // Without credentials there is nothing to send, and the answer is false with no request made.
    const auto credentials = currentCredentials(server());
    if (!credentials)
        co_return false;
    HttpRequestOptions options;
    options.url = joinUrl(currentBaseUrl(), QStringLiteral("Users/AuthenticateByName"));
    options.headers = authHeaders(*credentials, kind());
    options.setHeader("content-type", "application/json");
    const QByteArray body = toJsonBody(loginBody(*credentials, kind()));
    // A separate client sends this request, so a re-login does not pass through httpClient() and
    // can't set off another one there. The pointer lives in the coroutine until the reply has
    // arrived, so the client outlasts the send.
    const std::unique_ptr<HttpClient> plain = createPlainHttpClient();
    const HttpResponse response = co_await httpPost(*plain, QString(), {}, body, options);
    // Storing comes before the return, so a waiting caller that retries after true finds the new
    // token in place. A reply that is not an object throws instead.
    storeSignIn(replyObject(response));
    co_return true;
}

QCoro::Task<bool> MediaBrowserService::pingHost(std::optional<QString> baseUrl)
{
    // The ping gets this service's clock, so both take their time from the same source.
    PingHostHooks hooks;
    hooks.clock = m_clock;
    return pingHostFor(*this, std::move(baseUrl), std::move(hooks));
}

QCoro::Task<QList<MSSection>> MediaBrowserService::getSections(bool forceRefresh)
{
    // A non-empty stored list answers without a request. An empty one does not count as a cached
    // answer, so the server is asked again the next time.
    if (!forceRefresh && server().sections && !server().sections->isEmpty())
        co_return QList<MSSection>(*server().sections);   // a plain lvalue would be moved from

    // Emby's definition asks whether channels and other outside content count as views: they
    // never hold the user's music libraries.
    const HttpRequestOptions options = isEmby()
        ? request(QStringLiteral("Users/") + userId() + QStringLiteral("/Views"),
                  {{QStringLiteral("IncludeExternalContent"), QStringLiteral("false")}})
        : request(QStringLiteral("UserViews"), {{QStringLiteral("userId"), userId()}});
    const HttpResponse response = co_await httpClient()->send(options);

    // Book libraries are kept beside music, but the two servers name that type differently.
    const QString extraType = isEmby() ? QStringLiteral("audiobooks") : QStringLiteral("books");
    QList<MSSection> kept;
    // Views are read without the unreadable-item wrapper, so one entry that is not an object fails
    // the whole call and leaves the stored sections as they were.
    for (const QJsonValue& view : replyItems(replyObject(response))) {
        MSSection section = parseJellyfinSection(itemObject(view), clock());
        if (section.type == QLatin1String("music") || section.type == extraType)
            kept.append(std::move(section));
    }
    // Returning here keeps the previously stored sections and selection when the server lists no
    // usable view, and no change is announced.
    if (kept.isEmpty())
        co_return kept;

    // Stored as a copy, because the same list is still searched below and then returned.
    server().sections = kept;
    const auto& selected = server().selectedSectionKey;
    // The user's choice survives a refresh as long as its key is still listed. With "b" selected
    // and keys "a" and "c" returned, the selection falls back to "a"; with nothing selected, the
    // first section is chosen too.
    const bool stillListed = selected && std::any_of(kept.begin(), kept.end(), [&](const MSSection& section) {
                                 return section.key == *selected;
                             });
    if (!stillListed)
        server().selectedSectionKey = kept.first().key;
    // Announced once, after sections and selection agree with each other.
    notifyChanged();
    co_return kept;
}

// ---------------------------------------------------------------- status

QCoro::Task<> MediaBrowserService::getScanStatus(ScanStatus& status)
{
    // The result goes into the caller's object, which must stay alive until the task ends.
    // Failures are traced and not raised, so a caller can go on without scan details; fields
    // filled before the failure keep their new values.
    try {
        const HttpResponse response = co_await httpClient()->send(request(QStringLiteral("ScheduledTasks")));
        // Any other status leaves the caller's starting values in place without a trace.
        if (response.status != 200)
            co_return;
        const QJsonValue tasks = response.json();
        if (!tasks.isArray())
            throw ReadError(QStringLiteral("the scheduled tasks are not a list"));
        for (const QJsonValue& entry : tasks.toArray()) {
            const QJsonObject task = itemObject(entry);
            // Tasks are matched by key, and the other entries are skipped. An entry that is not an
            // object ends the search through the exception in itemObject.
            if (json::optText(task, K("Key")) != QStringLiteral("RefreshLibrary"))
                continue;
            // Every state other than "Idle" counts as scanning, and so does a missing state, since
            // an empty optional differs from the text.
            status.scanning = json::optText(task, K("State")) != QStringLiteral("Idle");
            const QJsonValue last = task.value(K("LastExecutionResult"));
            // The scanning flag is already set at this point, so it survives even when the missing
            // result ends the method.
            if (!last.isObject())
                throw ReadError(QStringLiteral("the library task has no last result"));
            const QJsonValue start = last.toObject().value(K("StartTimeUtc"));
            // A missing or non-text start time is passed on as no value instead of being treated
            // as an error.
            status.lastScan = parseDateTimeUtcOrNull(start.isString() ? std::optional<QString>(start.toString())
                                                                      : std::nullopt);
        }
    } catch (...) {
        consoleTrace((isEmby() ? QStringLiteral("failed to fetch scheduled tasks: ")
                               : QStringLiteral("failed to fetch scan status: "))
                     + errorText(std::current_exception()));
    }
}

QCoro::Task<MusicServerInfo> MediaBrowserService::getServerInfo()
{
    // The forced refresh comes first because it may change the selected section, which limits the
    // song count below.
    co_await getSections(true);

    ScanStatus scan;
    // These values remain when the task list can't be read, so the result then reports no scan and
    // no folders.
    scan.scanning = false;
    scan.folderCount = 0;
    MusicServerInfo info;
    info.type = isEmby() ? QStringLiteral("Emby") : QStringLiteral("Jellyfin");
    co_await getScanStatus(scan);

    // The total in the reply is what matters here, so a limit of 1 keeps the answer small: a
    // library of 12000 songs returns one item and a total of 12000.
    QueryItems countQuery{
        {QStringLiteral("SortBy"), QStringLiteral("Random")},
        {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
        {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("Fields"), songFields()},
        {QStringLiteral("StartIndex"), QStringLiteral("0")},
        {QStringLiteral("Limit"), QStringLiteral("1")},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary")},
    };
    // With a section selected, the count covers that section rather than the whole server.
    if (const auto section = selectedSection())
        countQuery.append({QStringLiteral("ParentId"), *section});

    // Both requests are on their way before either answer is awaited.
    auto systemInfo = httpClient()->send(request(QStringLiteral("System/Info")));
    auto songCount = httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), countQuery));
    // Both answers are awaited even when the first fails, so neither request is left running. The
    // system request's error takes precedence if both fail.
    std::exception_ptr failure;
    std::optional<HttpResponse> systemReply;
    std::optional<HttpResponse> countReply;
    try { systemReply = co_await std::move(systemInfo); } catch (...) { failure = std::current_exception(); }
    try { countReply = co_await std::move(songCount); } catch (...) { if (!failure) failure = std::current_exception(); }
    if (failure)
        std::rethrow_exception(failure);

    // A refused system request leaves the version unset, and a refused count leaves the total
    // unset. Neither stops the other part from being reported.
    if (systemReply->status == 200)
        info.serverVersion = json::optText(replyObject(*systemReply), K("Version"));
    if (countReply->status == 200)
        scan.count = replyTotal(replyObject(*countReply));
    info.scanStatus = scan;
    // The stored copy is complete before the change is announced, so listeners can read it from
    // the server configuration.
    server().info = info;
    notifyChanged();
    co_return info;
}

// ---------------------------------------------------------------- library

QCoro::Task<PagedResult<Song>> MediaBrowserService::getSongs(SongQuery query)
{
    // On Jellyfin a genre filter gives an empty page at once, with no request; the genre is turned
    // into a parameter for Emby further down.
    if (!isEmby() && query.genre)
        co_return emptyPage<Song>(query.pageSize);
    // The returned list is not used. The call matters because it makes sure a section has been
    // chosen before selectedSection() is read, and it usually costs no request once sections are
    // stored.
    co_await getSections();

    QueryItems items{
        {QStringLiteral("IncludeItemTypes"), QStringLiteral("Audio")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("Fields"), songFields()},
        {QStringLiteral("StartIndex"), startIndexOf(query.page, query.pageSize)},
        {QStringLiteral("Limit"), QString::number(query.pageSize)},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary")},
    };
    // Album order ascending is the server's own order: no sort words at all.
    if (!query.sortOptions.contains(SortOption{Sort::album, false}))
        items.append(mediaBrowserSortQuery(query.sortOptions, false));
    // The filter has three states: unset sends nothing, while true and false each ask for one
    // side.
    if (query.favourite)
        items.append({QStringLiteral("isFavorite"), flag(*query.favourite)});
    if (query.searchText)
        items.append({QStringLiteral("SearchTerm"), *query.searchText});
    // Several years go into one parameter, so 1999 and 2000 are sent as "1999,2000".
    if (query.years)
        items.append({QStringLiteral("Years"), query.years->join(QLatin1Char(','))});
    // Album and section share the "ParentId" parameter, so at most one is sent. The album wins
    // because it is the narrower scope.
    if (query.albumId)
        items.append({QStringLiteral("ParentId"), *query.albumId});
    else if (const auto section = selectedSection())
        items.append({QStringLiteral("ParentId"), *section});
    if (query.artistId)
        items.append({QStringLiteral("ArtistIds"), *query.artistId});
    if (isEmby() && query.genre)
        items.append({QStringLiteral("GenreIds"), *query.genre});

    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    const QJsonObject reply = replyObject(response);
    // On Emby an error status whose body is still an object gives an empty page instead of a
    // missing-list error. On Jellyfin the list is read whatever the status, so its absence is
    // reported as a ReadError.
    co_return pageOfRead([&] { return !isEmby() || response.status == 200 ? readSongs(replyItems(reply)) : QList<Song>(); },
        replyTotal(reply), query.page, query.pageSize);
}

QCoro::Task<PagedResult<Album>> MediaBrowserService::getAlbums(AlbumQuery query)
{
    co_await getSections();

    // Unlike the song query, an order is sent every time, and true adds the name as the final
    // tie-breaker.
    QueryItems items = mediaBrowserSortQuery(query.sortOptions, true);
    items.append({
        {QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("Fields"), withYearField(QStringLiteral("SortName,BasicSyncInfo,ChildCount,DateCreated"))},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("EnableImageTypes"), isEmby() ? QStringLiteral("Primary,Backdrop,Thumb")
                                                      : QStringLiteral("Primary,Backdrop,Banner,Thumb")},
        {QStringLiteral("StartIndex"), startIndexOf(query.page, query.pageSize)},
    });
    // Size 0 means no cap. The start index is then 0 too, so the request covers the list from its
    // beginning.
    if (query.pageSize > 0)
        items.append({QStringLiteral("Limit"), QString::number(query.pageSize)});
    // The section stays in force when an artist is given, because the artist goes into a parameter
    // of its own.
    if (const auto section = selectedSection())
        items.append({QStringLiteral("ParentId"), *section});
    if (query.artistId)
        items.append({QStringLiteral("artistIds"), *query.artistId});
    if (query.searchText)
        items.append({QStringLiteral("SearchTerm"), *query.searchText});
    if (query.years)
        items.append({QStringLiteral("Years"), query.years->join(QLatin1Char(','))});
    if (query.favourite)
        items.append({QStringLiteral("isFavorite"), flag(*query.favourite)});
    // Albums accept a genre on both servers, in contrast to songs and artists, where Jellyfin
    // answers with an empty page.
    if (query.genre)
        items.append({QStringLiteral("GenreIds"), *query.genre});

    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    const QJsonObject reply = replyObject(response);
    co_return pageOfRead([&] { return readEach<Album>(reply, [this](const QJsonObject& item) { return readAlbum(item); }); },
        replyTotal(reply), query.page, query.pageSize);
}

QCoro::Task<PagedResult<Artist>> MediaBrowserService::getArtists(ArtistQuery query)
{
    // Same rule as in getSongs: a genre filter on Jellyfin ends here, before sections or artists
    // are requested.
    if (!isEmby() && query.genre)
        co_return emptyPage<Artist>(query.pageSize);
    co_await getSections();

    QueryItems items{
        {QStringLiteral("SortBy"), QStringLiteral("SortName")},
        {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio,SortName,BasicSyncInfo")},
        {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
        {QStringLiteral("StartIndex"), startIndexOf(query.page, query.pageSize)},
        {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary,Backdrop,Banner,Thumb")},
        {QStringLiteral("userId"), userId()},
    };
    // artistsMatching depends on this test: its size of 0 must leave the limit out, not send a
    // limit of zero.
    if (query.pageSize > 0)
        items.append({QStringLiteral("Limit"), QString::number(query.pageSize)});
    if (const auto section = selectedSection())
        items.append({QStringLiteral("ParentId"), *section});
    if (query.searchText)
        items.append({QStringLiteral("SearchTerm"), *query.searchText});
    if (query.favourite)
        items.append({QStringLiteral("isFavorite"), flag(*query.favourite)});
    if (isEmby() && query.genre)
        items.append({QStringLiteral("GenreIds"), *query.genre});

    // This endpoint is not below the user's path, so the user is named by the "userId" item in the
    // query instead.
    const HttpResponse response = co_await httpClient()->send(request(QStringLiteral("Artists"), items));
    const QJsonObject reply = replyObject(response);
    co_return pageOfRead([&] { return readEach<Artist>(reply, [this](const QJsonObject& item) { return readArtist(item); }); },
        replyTotal(reply), query.page, query.pageSize);
}

QCoro::Task<QList<Genre>> MediaBrowserService::getGenres()
{
    // The section list is checked here, and not just awaited, because the genre request below
    // sends "ParentId" unconditionally.
    const QList<MSSection> sections = co_await getSections();
    if (sections.isEmpty())
        co_return QList<Genre>{};

    QueryItems items{
        {QStringLiteral("SortBy"), QStringLiteral("SortName")},
        {QStringLiteral("SortOrder"), QStringLiteral("Ascending")},
        {QStringLiteral("Recursive"), QStringLiteral("true")},
        {QStringLiteral("StartIndex"), QStringLiteral("0")},
        {QStringLiteral("userId"), userId()},
        {QStringLiteral("ParentId"), selectedSectionKey()},
    };
    // Emby's genres are limited to those of music albums; Jellyfin is asked for extra fields
    // instead.
    if (isEmby())
        items.append({QStringLiteral("IncludeItemTypes"), QStringLiteral("MusicAlbum")});
    else
        items.append({QStringLiteral("Fields"), QStringLiteral("PrimaryImageAspectRatio,ItemCounts")});

    const HttpResponse response = co_await httpClient()->send(request(QStringLiteral("Genres"), items));
    QList<Genre> genres;
    // Entries are read directly, so one that is not an object throws and no partial genre list is
    // returned.
    for (const QJsonValue& entry : replyItems(replyObject(response))) {
        const QJsonObject item = itemObject(entry);
        // Server kind, server id and section go into each genre along with its own id, which ties
        // the record to the place it was read from.
        genres.append(Genre(enumName(kind()), server().id(), selectedSectionKey(), json::text(item, K("Id")),
                            json::text(item, K("Name"))));
    }
    co_return genres;
}

QCoro::Task<std::optional<Playlist>> MediaBrowserService::getPlaylist(QString playlistId)
{
    const HttpResponse response = co_await httpClient()->send(
        request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items/") + playlistId));
    // A playlist comes back or an exception is raised; the empty optional that the return type
    // allows is not used here.
    co_return readPlaylist(replyObject(response));
}

QCoro::Task<PagedResult<Song>> MediaBrowserService::getPlaylistSongs(QString playlistId, int page, int pageSize,
                                                                     QList<SortOption>)
{
    // The sort options have no parameter name and are not sent, so songs arrive in the order the
    // server keeps for the playlist.
    const QueryItems items{
        {QStringLiteral("fields"), withYearField(QStringLiteral("SortName,CanDelete,MediaSources,DateCreated"))},
        {QStringLiteral("userId"), userId()},
        {QStringLiteral("startIndex"), startIndexOf(page, pageSize)},
        {QStringLiteral("limit"), QString::number(pageSize)},
    };
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Playlists/") + playlistId + QStringLiteral("/Items"), items));
    const QJsonObject reply = replyObject(response);
    co_return pageOfRead([&] { return readSongs(replyItems(reply)); }, replyTotal(reply), page, pageSize);
}

QCoro::Task<PagedResult<Song>> MediaBrowserService::getAlbumSongs(QString albumId, int, int)
{
    // The page arguments are ignored and no limit is sent, so the request covers the whole album.
    // Disc number sorts before track number: disc 1 track 9 comes before disc 2 track 1, and the
    // name decides when both are equal.
    const QueryItems items{
        {QStringLiteral("ParentId"), albumId},
        {QStringLiteral("Fields"),
         withYearField(QStringLiteral("ItemCounts,PrimaryImageAspectRatio,BasicSyncInfo,CanDelete,MediaSourceCount,"
                                      "MediaSources"))},
        {QStringLiteral("SortBy"), QStringLiteral("ParentIndexNumber,IndexNumber,SortName")},
    };
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items"), items));
    const QJsonObject reply = replyObject(response);
    // Page 1 with size 0 describes an unpaged result. An error status with an object body gives no
    // songs, while a successful reply without a list still throws.
    co_return pageOfRead([&] { return response.status == 200 ? readSongs(replyItems(reply)) : QList<Song>(); },
        replyTotal(reply), 1, 0);
}

QCoro::Task<std::optional<Album>> MediaBrowserService::getAlbum(QString albumId)
{
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items/") + albumId));
    // An error status means no album, whereas a successful reply that can't be read raises an
    // exception. Callers can thus tell the two apart.
    if (response.status != 200)
        co_return std::nullopt;
    co_return readAlbum(replyObject(response));
}

QCoro::Task<std::optional<Song>> MediaBrowserService::getSong(QString songId)
{
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items/") + songId));
    // The same split as in getAlbum: no song for an error status, an exception for a malformed
    // success.
    if (response.status != 200)
        co_return std::nullopt;
    co_return readSong(replyObject(response));
}

QCoro::Task<std::optional<Artist>> MediaBrowserService::getArtistInfo(QString artistId)
{
    // A minimal record is prepared first, with the identity, the requested id and an empty name.
    // If the item lookup is refused, the similar artists still have a record to be attached to.
    auto artist = recordWithIdentity<Artist>(enumName(kind()), server().id(), selectedSectionKey());
    artist.name = QString();
    artist.itemId = artistId;

    const HttpResponse found =
        co_await httpClient()->send(request(QStringLiteral("Users/") + userId() + QStringLiteral("/Items/") + artistId));
    // A successful lookup replaces the whole prepared record, so this has to happen before the
    // similar artists are attached or they would be lost.
    if (found.status == 200)
        artist = readArtist(replyObject(found));

    const QueryItems items{
        {QStringLiteral("limit"), QStringLiteral("20")},
        {QStringLiteral("Fields"), QStringLiteral("BasicSyncInfo,SortName,Overview,PrimaryImageAspectRatio")},
    };
    const HttpResponse similar =
        co_await httpClient()->send(request(QStringLiteral("Artists/") + artistId + QStringLiteral("/Similar"), items));
    // The similar list is required: without it the result is empty even when the artist itself was
    // read.
    if (similar.status != 200)
        co_return std::nullopt;
    // These entries are read without the unreadable-item wrapper, so a single bad one fails the
    // call.
    std::vector<Artist> similarArtists;
    for (const QJsonValue& item : replyItems(replyObject(similar)))
        similarArtists.push_back(readArtist(itemObject(item)));
    artist.similarArtists = std::move(similarArtists);
    co_return artist;
}

QCoro::Task<QList<Song>> MediaBrowserService::getSimilarSongs(QString songId, int)
{
    // The count argument is unnamed and unused; 20 songs at most are requested whatever the caller
    // passes.
    const QueryItems items{
        {QStringLiteral("Limit"), QStringLiteral("20")},
        {QStringLiteral("Fields"), songFields()},
        {QStringLiteral("userId"), userId()},
    };
    const HttpResponse response =
        co_await httpClient()->send(request(QStringLiteral("Items/") + songId + QStringLiteral("/Similar"), items));
    // A refused request counts as no suggestions and is not raised as an error.
    if (response.status != 200)
        co_return QList<Song>{};
    co_return readSongs(replyItems(replyObject(response)));
}

QCoro::Task<SearchResult> MediaBrowserService::serverSearch(QString searchText, SearchOptions)
{
    // QCoro tasks begin running when they are created, so the three searches overlap instead of
    // waiting for one another. They hold a plain pointer to this service, which must stay alive
    // until awaitAll has collected them all.
    auto [songs, albums, artists] = co_await awaitAll(allMatching<Song, SongQuery>(this, searchText),
                                                      allMatching<Album, AlbumQuery>(this, searchText),
                                                      artistsMatching(this, searchText));
    co_return SearchResult{std::move(songs), std::move(albums), std::move(artists)};
}

// ---------------------------------------------------------------- edits

QCoro::Task<bool> MediaBrowserService::deletePlaylist(QString playlistId)
{
    // A playlist is deleted through the general item path, by its own id.
    HttpRequestOptions options = withMethod(request(QStringLiteral("Items/") + playlistId), "DELETE");
    options.extras = editExtras();
    const HttpResponse response = co_await httpClient()->send(options);
    co_return editAccepted(response);
}

QCoro::Task<bool> MediaBrowserService::deleteItems(QStringList itemIds)
{
    // All ids travel in one request as a comma-separated query value, so "a" and "b" become "a,b".
    HttpRequestOptions options =
        withMethod(request(QStringLiteral("Items"), {{QStringLiteral("Ids"), itemIds.join(QLatin1Char(','))}}), "DELETE");
    options.extras = editExtras();
    co_await httpClient()->send(options);
    co_return true;
}

namespace {

QString starTargetId(const StarTarget& target)
{
    // The most specific id wins: a target with both a song and an album id affects the song alone.
    if (target.starredSongId)
        return *target.starredSongId;
    if (target.albumId)
        return *target.albumId;
    if (target.artistId)
        return *target.artistId;
    // A target without ids is a caller's mistake. star and unstar call this inside a coroutine, so
    // the exception surfaces when their task is awaited, and no request has been sent by then.
    throw std::invalid_argument("star needs a song, album or artist id");
}

} // namespace

QCoro::Task<bool> MediaBrowserService::star(StarTarget target)
{
    const QString id = starTargetId(target);
    // Marking and unmarking use the same path; the method decides, with POST here and DELETE in
    // unstar.
    const HttpResponse response = co_await httpClient()->send(
        withMethod(request(QStringLiteral("Users/") + userId() + QStringLiteral("/FavoriteItems/") + id), "POST"));
    co_return editAccepted(response);
}

QCoro::Task<bool> MediaBrowserService::unstar(StarTarget target)
{
    const QString id = starTargetId(target);
    const HttpResponse response = co_await httpClient()->send(
        withMethod(request(QStringLiteral("Users/") + userId() + QStringLiteral("/FavoriteItems/") + id), "DELETE"));
    co_return editAccepted(response);
}

QCoro::Task<> MediaBrowserService::scrobble(QString songId, bool, qint64 playedAtMs)
{
    // The time is fixed to UTC before it is formatted, because neither pattern writes a zone. For
    // 0 ms, Emby's pattern stands for 19700101000000 and Jellyfin gets 1970-01-01T00:00:00.000.
    // The unnamed bool is not read.
    const QDateTime played = QDateTime::fromMSecsSinceEpoch(playedAtMs, Qt::UTC);
    const QString datePlayed = isEmby() ? formatDatePattern(played, QStringLiteral("yyyyMMddHHmmss"))
                                        : played.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    co_await httpClient()->send(
        withMethod(request(QStringLiteral("Users/") + userId() + QStringLiteral("/PlayedItems/") + songId,
                           {{QStringLiteral("datePlayed"), datePlayed}}),
                   "POST"));
}

bool MediaBrowserService::allSongsAdded(const HttpResponse& response, qsizetype asked)
{
    // Emby says how many songs went in (an AddToPlaylistResult); Jellyfin answers no body.
    const QJsonDocument body = QJsonDocument::fromJson(response.body);
    // An empty or non-JSON body parses to a document that is not an object, so the count becomes
    // undefined rather than an error.
    const QJsonValue count = body.isObject() ? body.object().value(QLatin1String("ItemAddedCount")) : QJsonValue();
    // Without a number there is nothing to compare, and the status check made by the caller
    // decides alone. Asked for 3 songs, a count of 3 passes and a count of 2 fails.
    return !count.isDouble() || count.toInteger() >= asked;
}

QCoro::Task<bool> MediaBrowserService::applyPlaylistUpdate(QString playlistId, PlaylistUpdate update)
{
    // Each change is a call of its own, and the update holds only if every one was accepted.
    if (!update.songIdsToAdd.isEmpty()) {
        // Songs are added first. The ids go into the query, so the request has no body.
        HttpRequestOptions options = withMethod(request(QStringLiteral("Playlists/") + playlistId + QStringLiteral("/Items"),
                                                        {{QStringLiteral("Ids"), update.songIdsToAdd.join(QLatin1Char(','))},
                                                         {QStringLiteral("UserId"), userId()}}),
                                                "POST");
        options.extras = editExtras();
        const HttpResponse added = co_await httpClient()->send(options);
        // An accepted status is not enough, since Emby may report fewer songs than were asked for.
        // Returning here skips the removal and the rename.
        if (!editAccepted(added) || !allSongsAdded(added, update.songIdsToAdd.size()))
            co_return false;
    }
    if (!update.itemIdsToRemove.isEmpty()) {
        // Removal names its targets with "entryIds", while adding uses "Ids"; the two lists in the
        // update are not interchangeable.
        HttpRequestOptions options = withMethod(request(QStringLiteral("Playlists/") + playlistId + QStringLiteral("/Items"),
                                                        {{QStringLiteral("entryIds"), update.itemIdsToRemove.join(QLatin1Char(','))}}),
                                                "DELETE");
        options.extras = editExtras();
        // A refusal ends the update, but songs added above stay in the playlist, because earlier
        // steps are not undone.
        if (!editAccepted(co_await httpClient()->send(options)))
            co_return false;
    }
    // No name means nothing is left to do, so an update without any change returns true and sends
    // no request. An empty name is still a value and goes on to the rename.
    if (!update.name)
        co_return true;
    co_return co_await renamePlaylist(playlistId, *update.name);
}

QCoro::Task<bool> MediaBrowserService::renamePlaylist(QString playlistId, QString name)
{
    // The playlist endpoint takes just the fields that change; the others stay as they are.
    HttpRequestOptions options = withMethod(request(QStringLiteral("Playlists/") + playlistId), "POST");
    // The body holds the name alone, for example {"Name":"Road trip"}; Qt escapes quotes and other
    // special characters in it.
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("Name"), name}}).toJson(QJsonDocument::Compact);
    options.setHeader("content-type", "application/json");
    options.extras = editExtras();
    co_return editAccepted(co_await httpClient()->send(options));
}

PagedResult<Playlist> MediaBrowserService::readPlaylistPage(const HttpResponse& response, int pageSize) const
{
    // Shared by playlist listings that fetch from the start, which is why the page number below is
    // fixed at 1. The given size is handed on to describe the page and does not shorten the list
    // here.
    const QJsonObject reply = replyObject(response);
    return pageOfRead([&] { return readEach<Playlist>(reply, [this](const QJsonObject& item) { return readPlaylist(item); }); },
        replyTotal(reply), 1, pageSize);
}

QString MediaBrowserService::streamUrl(const QString& songId, AudioFormat format,
                                       const std::optional<QString>& partKeys, AudioQuality quality)
{
    // The service passes itself to the shared helper, which can then ask it for what the address
    // needs.
    return streamUrlFor(*this, songId, format, partKeys, quality);
}

QStringList MediaBrowserService::coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                                          const QString& coverArtId, CoverType type)
{
    return coverUrlFor(*this, itemId, albumTitle, artistText, coverArtId, type);
}

} // namespace velorin
