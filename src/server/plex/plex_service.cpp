/*
 * Serves library, playlist, rating and lyrics calls from a Plex server by building HTTP requests,
 * sending them through the shared client and reading the XML replies into records. Sign-in goes to
 * the account service instead; it stores the token and, until hosts and resources are known, the
 * list of servers to choose from. Library calls depend on the selected section key, which
 * getSections chooses and stores in the server's configuration. Playlist writes also need the
 * machine identifier, which getServerInfo leaves in the server's info. Song, album and artist
 * pages are parsed on a worker, other replies where the coroutine resumes.
 */
#include "server/plex/plex_service.h"

#include "base/worker_task.h"
#include "model/lyrics_info.h"
#include "model/plex/plex_attributes.h"
#include "model/plex/plex_readers.h"
#include "model/read_error.h"
#include "model/server_lyrics.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_operations.h"
#include "server/auth/sort_words.h"
#include "server/config/music_service_config.h"
#include "server/errors/console_trace.h"
#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "server/hosts/ping_host.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_account_endpoint.h"
#include "server/plex/plex_resources.h"
#include "server/plex/plex_server_info.h"
#include "server/plex/plex_user.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"

#include <cmath>
#include <stdexcept>

namespace velorin {

namespace {

const QString kLibraryIdentifier = QStringLiteral("com.plexapp.plugins.library");
const QString kStart = QStringLiteral("X-Plex-Container-Start");
const QString kSize = QStringLiteral("X-Plex-Container-Size");
// Used by getAlbums when the query has no positive page size: one request then asks for up to this
// many albums from the start, whatever page was given.
constexpr int kAlbumPageWhenUnsized = 1000;

// Identifiers that getAgents leaves out of its result. The match is on the whole text and is
// case-sensitive.
const QStringList kSkippedAgents{
    QStringLiteral("com.plexapp.agents.localmedia"), QStringLiteral("com.plexapp.agents.fanarttv"),
    QStringLiteral("com.plexapp.agents.htbackdrops"), QStringLiteral("org.musicbrainz.agents.music"),
    QStringLiteral("tv.plex.agents.music"),
};

// The extra details asked for with a single item. getAlbum and getArtistInfo also pass the two
// refresh flags, getSong does not.
QueryItems itemFlags(bool withRefresh)
{
    QueryItems flags;
    for (const char* name : {"includeConcerts", "includeExtras", "includeOnDeck", "includePopularLeaves",
                             "includePreferences", "includeChapters", "includeStations", "includeMarkers",
                             "includeExternalMedia", "asyncAugmentMetadata", "includeRelated", "checkFiles"})
        flags.append({QString::fromLatin1(name), QStringLiteral("1")});
    if (withRefresh) {
        flags.append({QStringLiteral("asyncRefreshAnalysis"), QStringLiteral("1")});
        flags.append({QStringLiteral("asyncRefreshLocalMediaAgent"), QStringLiteral("1")});
    }
    return flags;
}

QueryItems pagingQuery(int page, int pageSize)
{
    // Pages count from 1: page 3 with 50 items starts at 50 × 2 = 100. The size is widened before
    // multiplying, so a high page number does not overflow int.
    return {{kStart, QString::number(qint64(pageSize) * (page - 1))}, {kSize, QString::number(pageSize)}};
}

QString sortText(QList<SortOption> options)
{
    // The list is taken by value so that this default can replace an empty one. Otherwise all
    // options are sent, joined by commas in the caller's order, which makes the first the main
    // key.
    if (options.isEmpty())
        options = {SortOption{Sort::recentAdd, true}};
    QStringList words;
    for (const SortOption& option : options)
        words.append(serverSortKey(option.sort, MusicServerType::plex) + serverSortOrder(option, MusicServerType::plex));
    return words.join(QLatin1Char(','));
}

// A real as its text with a fraction always shown: 4 → "4.0".
QString realText(double value)
{
    QString text = QString::number(value, 'g', 15);
    // 7.5 already has its point and 1e20 prints as "1e+20", so both stay as they are. Infinity and
    // NaN are excluded because ".0" after them would not be a number.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// "userRating": a favourite is an item rated 10, in place of a rating filter.
void appendRatingFilter(QueryItems& query, const std::optional<double>& rating, const std::optional<bool>& favourite)
{
    // The favourite flag wins: with favourite true and a rating of 6, only 10 is sent. The same 10
    // is what star() writes, so the two values must change together.
    if (favourite.value_or(false))
        query.append({QStringLiteral("userRating"), QStringLiteral("10")});
    else if (rating)
        query.append({QStringLiteral("userRating"), realText(*rating)});
}

std::optional<qint64> totalOf(const XmlNode& root)
{
    // The "0" covers a reply without the attribute, so a reply that was read has a total, while
    // emptyPage reports none.
    return plexattr::integer(root, "totalSize", "0");
}

// The answer for queries that are settled without a list request. It carries no total, since no
// server was asked for one.
template <typename T>
PagedResult<T> emptyPage(qint64 page, int pageSize)
{
    return pageOf(QList<T>(), std::nullopt, page, pageSize);
}

// A list page read off the UI thread: a sync's pages hold thousands of items, and their tree
// and records took the UI loop 200-300 ms a sync.
template <typename T, typename Parse>
QCoro::Task<PagedResult<T>> readListPage(QByteArray body, Parse parse, qint64 page, int pageSize)
{
    // The body and the parser are moved into the worker's function, which therefore owns all it
    // reads. The parser runs off the UI thread, so it must not touch the service or its
    // configuration; the callers hand it copies of the section key, server id and clock.
    co_return co_await onWorker([body = std::move(body), parse = std::move(parse), page, pageSize] {
        const XmlNode root = parseXmlDocument(body);
        QList<T> items;
        for (const XmlNode& item : childElements(root))
            items.append(parse(item));
        return pageOf(std::move(items), totalOf(root), page, pageSize);
    });
}

QString errorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the stored error gets its type back, so the pointer must not be null.
        // Handlers are tried in order: HttpError stands first to give its own text before the
        // general one can take it.
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.toString();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The first id that is present wins, even when it is an empty text, so the order of the arguments
// is the priority. With none present it throws before a request is built.
QString ratingKeyOf(const std::optional<QString>& first, const std::optional<QString>& second,
                    const std::optional<QString>& third)
{
    if (first)
        return *first;
    if (second)
        return *second;
    if (third)
        return *third;
    throw std::invalid_argument("a rating needs a song, album or artist id");
}

} // namespace

// Each child element becomes one LRC line. The texts of its spans are joined without a separator:
// "Hel" and "lo" come out as the line's time tag, a space and "Hello". A line without spans keeps
// its tag with nothing after it, so its moment in the song is not lost.
QString plexLyricsToLrc(const XmlNode& lyricElement)
{
    QStringList lines;
    for (const XmlNode& line : childElements(lyricElement)) {
        const qint64 offset = plexattr::integer(line, "startOffset", "0");
        QString text;
        for (const XmlNode& span : childElements(line))
            text += plexattr::text(span, "text");
        lines.append(QLatin1Char('[') + lrcTimeTag(offset) + QStringLiteral("] ") + text);
    }
    return lines.join(QLatin1Char('\n'));
}

// Has to run before serviceFor meets a Plex server, as the client is made through this factory.
void registerPlexService()
{
    registerMusicServiceFactory(MusicServerType::plex, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<PlexService>(server, httpClient);
    });
}

PlexService::PlexService(ServerConfig& server, HttpClient* httpClient) : MusicService(server, httpClient) {}

PlexService::~PlexService() = default;

// ---------------------------------------------------------------- requests

HttpRequestOptions PlexService::mediaRequest(const QString& path, QueryItems query, QByteArray method)
{
    // Credentials go into the headers, so the callers' query lists hold only what the operation
    // itself needs. The reply is kept as raw bytes because parseXmlDocument works on the body.
    HttpRequestOptions options = buildRequest(path, std::move(query), AuthPlacement::headers);
    options.method = std::move(method);
    options.responseType = ResponseType::bytes;
    return options;
}

HttpRequestOptions PlexService::accountRequest(const QString& path, QueryItems query, QByteArray method)
{
    // Unlike mediaRequest, this is addressed to the account service and not to the music server.
    // The base URL ends in "/", so the path must not begin with one.
    const ServerCredentials& credentials = requireCredentials();
    HttpRequestOptions options;
    options.method = std::move(method);
    options.url = QUrl(plexAccountBaseUrl() + path);
    options.query = std::move(query);
    options.headers = authHeaders(credentials, kind());
    // The kind alone: a refused sign-in must never start a re-login.
    options.extras = makeRequestExtra(kind());
    options.responseType = ResponseType::bytes;
    return options;
}

QCoro::Task<XmlNode> PlexService::sendForXml(HttpRequestOptions request)
{
    // The request is a by-value parameter, so the coroutine owns it while the send is pending;
    // callers pass temporaries. Errors from sending or parsing reach the caller. Parsing happens
    // here after the reply, which is why the long list pages go through readListPage instead.
    const HttpResponse response = co_await httpClient()->send(request);
    co_return parseXmlDocument(response.body);
}

void PlexService::notifyChanged() const
{
    server().notifyChanged();
}

QString PlexService::owner() const { return requireCredentials().username; }

// ---------------------------------------------------------------- account

void PlexService::storeSignIn(const PlexUser& user)
{
    // The common end of login and relogin. User and token are both in place before the change is
    // announced, so whoever reacts to it finds the new token.
    ServerCredentials& credentials = requireCredentials();
    credentials.plexUser = std::make_shared<PlexUser>(user);
    credentials.token = user.authToken;
    notifyChanged();
}

// Signs in, then makes sure a server can be chosen. It returns true only when hosts and resources
// were already known, and false when the account lists no server. In the remaining case it stores
// the list and throws pleaseSelectPlexServer, which is a normal outcome of a first sign-in: by
// then the token and the resources are kept.
QCoro::Task<bool> PlexService::login()
{
    const ServerCredentials& credentials = requireCredentials();
    HttpRequestOptions signInRequest = accountRequest(QStringLiteral("api/v2/users/signin"), {}, "POST");
    signInRequest.body = toJsonBody(loginBody(credentials, kind()));
    signInRequest.setHeader("content-type", "application/json");
    // Declared outside the try so that the reply outlives it. Only the send is inside: an error
    // while reading the user's data is not turned into a sign-in refusal.
    std::optional<HttpResponse> signedIn;
    try {
        signedIn = co_await httpClient()->send(signInRequest);
    } catch (...) {
        std::rethrow_exception(asSignInRefusal(signInRequest, std::current_exception()));
    }
    storeSignIn(parsePlexUser(signedIn->body, *m_clock));

    // Both are needed to skip the listing: with hosts but no stored resources, the account is
    // still asked for them.
    if (!server().hosts.isEmpty() && server().plexResources)
        co_return true;

    const HttpRequestOptions listRequest = accountRequest(
        QStringLiteral("api/v2/resources"),
        {{QStringLiteral("includeHttps"), QStringLiteral("1")}, {QStringLiteral("includeRelay"), QStringLiteral("1")}});
    const XmlNode root = co_await sendForXml(listRequest);
    QList<PlexResource> servers;
    for (const XmlNode& element : childElements(root)) {
        if (element.name != QLatin1String("resource"))
            continue;
        PlexResource resource = parsePlexResource(element, *m_clock);
        // A containment test, because one resource can offer several things: "client,server" is
        // kept, "player" is not.
        if (resource.provides.contains(QLatin1String("server")))
            servers.append(std::move(resource));
    }
    if (servers.isEmpty())
        co_return false;
    server().plexResources = servers;
    // An earlier choice stands; otherwise the first server in the account's order is preselected,
    // so the choice has a starting value.
    if (!server().selectedPlexResourceName)
        server().selectedPlexResourceName = servers.first().name;
    // Thrown even when the account has a single server, since the connection is still to be
    // chosen.
    throw serverRequestError(listRequest, MSErrorInfo(MSExceptionType::pleaseSelectPlexServer),
                             QStringLiteral("Please select the Plex server to connect"));
}

QCoro::Task<bool> PlexService::relogin()
{
    // Without stored credentials there is nothing to sign in with, so the answer is false and no
    // request is made.
    const auto credentials = currentCredentials(server());
    if (!credentials)
        co_return false;
    HttpRequestOptions options;
    options.method = "POST";
    options.url = QUrl(plexAccountBaseUrl() + QStringLiteral("api/v2/users/signin"));
    options.headers = authHeaders(*credentials, kind());
    options.setHeader("content-type", "application/json");
    options.body = toJsonBody(loginBody(*credentials, kind()));
    options.responseType = ResponseType::bytes;
    // A separate client is used because the shared one carries the re-login interceptor: a refused
    // sign-in sent through that one could start the next re-login. The client is owned by this
    // coroutine, so it lives until the reply has come. A failed send leaves the stored token
    // unchanged and throws.
    const std::unique_ptr<HttpClient> plain = createPlainHttpClient();
    const HttpResponse response = co_await plain->send(options);
    storeSignIn(parsePlexUser(response.body, *m_clock));
    co_return true;
}

std::optional<QStringList> PlexService::selectedResourceCandidates() const
{
    // Absent means that no resource is chosen or that the chosen name is not in the list. An empty
    // list means something else: the resource was found but has no usable connection.
    const auto resource = selectedPlexResource(server());
    if (!resource)
        return std::nullopt;
    return plexConnectionCandidates(*resource);
}

QCoro::Task<bool> PlexService::pingHost(std::optional<QString> baseUrl)
{
    PingHostHooks hooks;
    // The hook is handed on and may be called after this client is gone. The guarded pointer turns
    // null then, and the hook reports no candidates instead of reading a dead object.
    const QPointer<PlexService> self(this);
    hooks.selectedPlexResourceCandidates = [self]() -> std::optional<QStringList> {
        return self ? self->selectedResourceCandidates() : std::nullopt;
    };
    hooks.clock = m_clock;
    return pingHostFor(*this, std::move(baseUrl), std::move(hooks));
}

QCoro::Task<QList<MSSection>> PlexService::getSections(bool forceRefresh)
{
    // A stored list answers without a request unless a refresh is forced. An empty stored list
    // does not count, so the server is asked again.
    if (!forceRefresh && server().sections && !server().sections->isEmpty())
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return QList<MSSection>(*server().sections);

    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/sections")));
    const QString selected = selectedSectionKey();
    QList<MSSection> music;
    bool selectedListed = false;
    for (const XmlNode& element : childElements(root)) {
        // Only directories of type "artist" are taken as music sections; other libraries on the
        // server are left out.
        if (element.name != QLatin1String("Directory") || element.attribute(QLatin1String("type")) != QStringLiteral("artist"))
            continue;
        MSSection section = parsePlexSection(element, *m_clock);
        // Notes whether the section chosen earlier is still on the server. An empty key never
        // matches, so a first run falls through to the default below.
        selectedListed = selectedListed || (!selected.isEmpty() && section.key == selected);
        music.append(std::move(section));
    }
    // Leaves before anything is stored: a reply without music sections does not wipe the known
    // sections or the selection.
    if (music.isEmpty())
        co_return music;
    server().sections = music;
    // A selection that is still listed is kept, otherwise the first section takes its place. With
    // "5" selected and a reply of "2" and "7", "2" becomes the selection; with "7" selected,
    // nothing changes.
    if (!selectedListed)
        server().selectedSectionKey = music.first().key;
    notifyChanged();
    co_return music;
}

QCoro::Task<MusicServerInfo> PlexService::getServerInfo()
{
    // The empty path asks for the server's root, whose attributes identify it.
    const XmlNode root = co_await sendForXml(mediaRequest(QString()));
    auto identity = std::make_shared<PlexServerInfo>(parsePlexServerInfo(root, *m_clock));

    // The refresh is forced because the scan state and time come from the section list and would
    // be old in a stored copy. It can also move the selection, so the key is read only afterwards.
    // The list is a local copy, which keeps the iterator below valid across the later request.
    const QList<MSSection> sections = co_await getSections(true);
    const QString key = selectedSectionKey();
    const auto section = std::find_if(sections.begin(), sections.end(),
                                      [&](const MSSection& s) { return !key.isEmpty() && s.key == key; });

    MusicServerInfo info;
    info.status = QStringLiteral("ok");
    info.type = QStringLiteral("Plex Media Server");
    info.serverVersion = identity->version;
    ScanStatus scan;
    scan.folderCount = 0;
    if (section != sections.end()) {
        scan.scanning = section->refreshing;
        scan.lastScan = section->scannedAt;
        // Asks for one track only, because just the total in the reply is wanted: a library of
        // 12000 tracks is counted with a single item sent. Without a selected section this step is
        // skipped and the count is not set.
        const XmlNode counted = co_await sendForXml(mediaRequest(
            QStringLiteral("library/sections/") + section->key + QStringLiteral("/all"),
            {{QStringLiteral("type"), QStringLiteral("10")}, {kStart, QStringLiteral("0")}, {kSize, QStringLiteral("1")}}));
        scan.count = totalOf(counted);
    }
    info.scanStatus = scan;
    info.plexServerInfo = std::move(identity);
    // machineIdentifier reads the identity from here, so playlist edits depend on this being
    // stored. It happens after the last request; a failure before that leaves the former info in
    // place.
    server().info = info;
    co_return info;
}

QCoro::Task<QList<PlexAgent>> PlexService::getAgents()
{
    // Kept for the life of this client, an empty result included. A failed request stores nothing,
    // so the next call tries again.
    if (m_agents)
        co_return QList<PlexAgent>(*m_agents);
    // Here the token travels in the query, so the placement is set to none and buildRequest is not
    // asked to add credentials as well.
    const QString token = requireCredentials().token.value_or(QString());
    HttpRequestOptions request = buildRequest(QStringLiteral("system/agents/com.plexapp.agents.none/config/8"),
                                              {{QStringLiteral("X-Plex-Token"), token}}, AuthPlacement::none);
    request.responseType = ResponseType::bytes;
    const XmlNode root = co_await sendForXml(request);
    QList<PlexAgent> agents;
    for (const XmlNode& element : childElements(root)) {
        const QString identifier = plexattr::text(element, "identifier");
        if (!kSkippedAgents.contains(identifier))
            agents.append(PlexAgent{identifier});
    }
    m_agents = agents;
    co_return agents;
}

// ---------------------------------------------------------------- library

QCoro::Task<QString> PlexService::sectionKeyAfterLookup()
{
    // Awaited for its side effect: it selects a section when a fresh list has to be loaded, and
    // costs no request when one is stored. The key is read after it and is empty when the server
    // has no music section, which callers must check before they build a path.
    co_await getSections();
    co_return selectedSectionKey();
}

QCoro::Task<PagedResult<Song>> PlexService::getSongs(SongQuery query)
{
    // A genre is not among the filters sent for songs, so such a query is answered with an empty
    // page and not with unfiltered songs.
    if (query.genre)
        co_return emptyPage<Song>(1, query.pageSize);
    const QString key = co_await sectionKeyAfterLookup();
    if (key.isEmpty())
        co_return emptyPage<Song>(query.page, query.pageSize);

    // The type number chooses what the section returns: 10 for tracks here, 9 for albums and 8 for
    // artists in the next two calls. It has to agree with the reader used on the reply.
    QueryItems items{
        {QStringLiteral("type"), QStringLiteral("10")},
        {QStringLiteral("sort"), sortText(query.sortOptions)},
        {QStringLiteral("includeCollections"), QStringLiteral("1")},
        {QStringLiteral("includeExternalMedia"), QStringLiteral("1")},
    };
    items.append(pagingQuery(query.page, query.pageSize));
    if (query.artistId)
        items.append({QStringLiteral("artist.id"), *query.artistId});
    if (query.albumId)
        items.append({QStringLiteral("album.id"), *query.albumId});
    appendRatingFilter(items, query.rating, query.favourite);
    if (query.searchText)
        items.append({QStringLiteral("title"), *query.searchText});

    const HttpResponse response =
        co_await httpClient()->send(mediaRequest(QStringLiteral("library/sections/") + key + QStringLiteral("/all"), items));
    // The reader captures copies and not the service, because it runs on a worker while the
    // service stays on its own thread. The clock is captured as its pointer, so it is kept for as
    // long as the worker needs it.
    co_return co_await readListPage<Song>(
        response.body, [key, serverId = server().id(), clock = m_clock](const XmlNode& item) { return parsePlexTrack(item, key, serverId, *clock); }, query.page,
        query.pageSize);
}

QCoro::Task<PagedResult<Album>> PlexService::getAlbums(AlbumQuery query)
{
    const QString key = co_await sectionKeyAfterLookup();
    if (key.isEmpty())
        co_return emptyPage<Album>(1, query.pageSize);

    QueryItems items{
        {QStringLiteral("type"), QStringLiteral("9")},
        {QStringLiteral("sort"), sortText(query.sortOptions)},
        {QStringLiteral("includeAdvanced"), QStringLiteral("1")},
        {QStringLiteral("includeCollections"), QStringLiteral("1")},
        {QStringLiteral("includeExternalMedia"), QStringLiteral("1")},
    };
    // Without a positive size there is no page to compute, so the request starts at 0 with the
    // fixed size. The result still carries the caller's own page and size, not the substituted
    // ones.
    if (query.pageSize > 0)
        items.append(pagingQuery(query.page, query.pageSize));
    else
        items.append({{kStart, QStringLiteral("0")}, {kSize, QString::number(kAlbumPageWhenUnsized)}});
    appendRatingFilter(items, query.rating, query.favourite);
    if (query.searchText)
        items.append({QStringLiteral("title"), *query.searchText});
    if (query.artistId)
        items.append({QStringLiteral("artist.id"), *query.artistId});
    if (query.genre)
        items.append({QStringLiteral("genre"), *query.genre});

    const HttpResponse response =
        co_await httpClient()->send(mediaRequest(QStringLiteral("library/sections/") + key + QStringLiteral("/all"), items));
    co_return co_await readListPage<Album>(
        response.body, [key, serverId = server().id(), clock = m_clock](const XmlNode& item) { return parsePlexAlbum(item, key, serverId, *clock); }, query.page,
        query.pageSize);
}

QCoro::Task<PagedResult<Artist>> PlexService::getArtists(ArtistQuery query)
{
    // As with songs, a genre cannot be applied here, so the page is empty and the server is not
    // asked.
    if (query.genre)
        co_return emptyPage<Artist>(query.page, query.pageSize);
    const QString key = co_await sectionKeyAfterLookup();
    if (key.isEmpty())
        co_return emptyPage<Artist>(query.page, query.pageSize);

    QueryItems items{
        {QStringLiteral("type"), QStringLiteral("8")},
        {QStringLiteral("includeAdvanced"), QStringLiteral("1")},
        {QStringLiteral("includeCollections"), QStringLiteral("1")},
        {QStringLiteral("includeExternalMedia"), QStringLiteral("1")},
    };
    // No sort is sent for artists, so the items come in the server's order.
    items.append(pagingQuery(query.page, query.pageSize));
    appendRatingFilter(items, query.rating, query.favourite);
    if (query.searchText)
        items.append({QStringLiteral("title"), *query.searchText});

    const HttpResponse response =
        co_await httpClient()->send(mediaRequest(QStringLiteral("library/sections/") + key + QStringLiteral("/all"), items));
    co_return co_await readListPage<Artist>(
        response.body, [key, serverId = server().id()](const XmlNode& item) { return parsePlexArtist(item, key, serverId); }, query.page,
        query.pageSize);
}

QCoro::Task<QList<Genre>> PlexService::getGenres()
{
    // Reads the stored key without looking sections up. Until a section has been selected the
    // result is empty and no request is made; getFolderItems behaves the same way.
    const QString key = selectedSectionKey();
    if (key.isEmpty())
        co_return QList<Genre>{};
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/sections/") + key + QStringLiteral("/genre"),
                                                          {{QStringLiteral("type"), QStringLiteral("9")}}));
    QList<Genre> genres;
    for (const XmlNode& item : childElements(root))
        genres.append(Genre(QStringLiteral("plex"), server().id(), key, plexattr::text(item, "key"),
                            plexattr::text(item, "title")));
    co_return genres;
}

QCoro::Task<PagedResult<Song>> PlexService::getAlbumSongs(QString albumId, int, int)
{
    // The page and size arguments are unused: the album's tracks are asked for in one request
    // without paging. The result is therefore marked as page 1 with size 0.
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/metadata/") + albumId + QStringLiteral("/children"),
                                                          {{QStringLiteral("excludeAllLeaves"), QStringLiteral("1")}}));
    QList<Song> songs;
    for (const XmlNode& item : childElements(root))
        songs.append(parsePlexTrack(item, selectedSectionKey(), server().id(), *m_clock));
    co_return pageOf(std::move(songs), totalOf(root), 1, 0);
}

QCoro::Task<std::optional<Song>> PlexService::getSong(QString songId)
{
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/metadata/") + songId, itemFlags(false)));
    // An answer without items gives an absent song; a failed request throws instead. getAlbum,
    // getArtistInfo and getPlaylist make the same distinction.
    const auto items = childElements(root);
    if (items.empty())
        co_return std::nullopt;
    co_return parsePlexTrack(*items.begin(), selectedSectionKey(), server().id(), *m_clock);
}

QCoro::Task<std::optional<Album>> PlexService::getAlbum(QString albumId)
{
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/metadata/") + albumId, itemFlags(true)));
    const auto items = childElements(root);
    if (items.empty())
        co_return std::nullopt;
    co_return parsePlexAlbum(*items.begin(), selectedSectionKey(), server().id(), *m_clock);
}

QCoro::Task<std::optional<Artist>> PlexService::getArtistInfo(QString artistId)
{
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/metadata/") + artistId, itemFlags(true)));
    const auto items = childElements(root);
    if (items.empty())
        co_return std::nullopt;
    // Both this reference and the related node point into the parsed document, so the root has to
    // stay alive until the artist is complete.
    const XmlNode& item = *items.begin();
    Artist artist = parsePlexArtist(item, selectedSectionKey(), server().id());
    const XmlNode* related = item.firstChild(QLatin1String("Related"));
    // Similar artists are an extra: without them the artist is returned as read.
    if (!related)
        co_return artist;
    for (const XmlNode& hub : childElements(*related)) {
        if (hub.attribute(QLatin1String("type")) != QStringLiteral("artist"))
            continue;
        std::vector<Artist> similar;
        for (const XmlNode& entry : childElements(hub))
            similar.push_back(parsePlexArtist(entry, selectedSectionKey(), server().id()));
        artist.similarArtists = std::move(similar);
        // Only the first hub of type "artist" is used. If it has no entries, the similar artists
        // are set to an empty list, which differs from not being set.
        break;
    }
    co_return artist;
}

QCoro::Task<PagedResult<FolderEntry>> PlexService::getFolderItems(int page, std::optional<QString> folderId, int pageSize)
{
    const QString key = selectedSectionKey();
    // Here the total is a known 0, unlike the empty pages of the list calls, which carry none.
    if (key.isEmpty())
        co_return pageOf(QList<FolderEntry>(), qint64(0), page, pageSize);
    QueryItems items{
        {QStringLiteral("includeAdvanced"), QStringLiteral("1")},
        {QStringLiteral("includeCollections"), QStringLiteral("1")},
        {QStringLiteral("includeExternalMedia"), QStringLiteral("1")},
    };
    items.append(pagingQuery(page, pageSize));
    if (folderId)
        items.append({QStringLiteral("parent"), *folderId});
    const XmlNode root =
        co_await sendForXml(mediaRequest(QStringLiteral("library/sections/") + key + QStringLiteral("/folder"), items));
    QList<FolderEntry> entries;
    for (const XmlNode& item : childElements(root)) {
        const auto type = item.attribute(QLatin1String("type"));
        // A folder is recognised by having no type. Entries of a type other than "track" are
        // dropped, yet the total is still the server's, so a page can hold fewer entries than
        // asked for without being the last one.
        if (!type)
            entries.append(parsePlexFolder(item, key, server().id()));
        else if (*type == QLatin1String("track"))
            entries.append(parsePlexTrack(item, key, server().id(), *m_clock));
    }
    co_return pageOf(std::move(entries), totalOf(root), page, pageSize);
}

QCoro::Task<SearchResult> PlexService::serverSearch(QString searchText, SearchOptions)
{
    // The search options are not used: the limit is a fixed 100, whatever counts or offset the
    // caller gives.
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("hubs/search"), {
        {QStringLiteral("query"), searchText},
        {QStringLiteral("searchTypes"), QStringLiteral("artist,album,track")},
        {QStringLiteral("limit"), QStringLiteral("100")},
        {QStringLiteral("includeExternalMedia"), QStringLiteral("1")},
        {QStringLiteral("includeCollections"), QStringLiteral("1")},
    }));
    const QString key = selectedSectionKey();
    SearchResult result;
    for (const XmlNode& hub : childElements(root)) {
        // The hub's type decides how its items are read, so an item's own type is not checked.
        // Hubs of other kinds add nothing, and the server's order is kept within each list.
        const QString type = plexattr::text(hub, "type");
        for (const XmlNode& item : childElements(hub)) {
            if (type == QLatin1String("track"))
                result.songs.append(parsePlexTrack(item, key, server().id(), *m_clock));
            else if (type == QLatin1String("album"))
                result.albums.append(parsePlexAlbum(item, key, server().id(), *m_clock));
            else if (type == QLatin1String("artist"))
                result.artists.append(parsePlexArtist(item, key, server().id()));
        }
    }
    co_return result;
}

// ---------------------------------------------------------------- playlists and edits

QCoro::Task<PagedResult<Playlist>> PlexService::getPlaylists(int pageSize)
{
    // Without a positive page size no size is sent, which leaves the length of the list to the
    // server.
    QueryItems items{{QStringLiteral("playlistType"), QStringLiteral("audio")}, {kStart, QStringLiteral("0")}};
    if (pageSize > 0)
        items.append({kSize, QString::number(pageSize)});
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("playlists"), items));
    QList<Playlist> playlists;
    for (const XmlNode& item : childElements(root))
        playlists.append(parsePlexPlaylist(item, selectedSectionKey(), server().id(), owner(), *m_clock));
    co_return pageOf(std::move(playlists), totalOf(root), 1, pageSize);
}

QCoro::Task<std::optional<Playlist>> PlexService::getPlaylist(QString playlistId)
{
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("playlists/") + playlistId));
    const auto items = childElements(root);
    if (items.empty())
        co_return std::nullopt;
    co_return parsePlexPlaylist(*items.begin(), selectedSectionKey(), server().id(), owner(), *m_clock);
}

QCoro::Task<PagedResult<Song>> PlexService::getPlaylistSongs(QString playlistId, int page, int pageSize, QList<SortOption>)
{
    // The sort argument is unused, so the songs come in the order the server gives for the
    // playlist.
    QueryItems items{{QStringLiteral("type"), QStringLiteral("track")}};
    items.append(pagingQuery(page, pageSize));
    const XmlNode root =
        co_await sendForXml(mediaRequest(QStringLiteral("playlists/") + playlistId + QStringLiteral("/items"), items));
    QList<Song> songs;
    for (const XmlNode& item : childElements(root))
        songs.append(parsePlexTrack(item, selectedSectionKey(), server().id(), *m_clock));
    co_return pageOf(std::move(songs), totalOf(root), page, pageSize);
}

QCoro::Task<QString> PlexService::machineIdentifier()
{
    // Not stored: after every restart the server is asked again.
    if (!server().info || !server().info->plexServerInfo)
        co_await getServerInfo();
    // After the lookup the identity is present: getServerInfo stores it on success and throws
    // otherwise. The text is copied because co_return would move it out of the stored info.
    co_return QString(server().info->plexServerInfo->machineIdentifier);
}

QString PlexService::playlistUri(const QStringList& songIds, const QString& machine) const
{
    return QStringLiteral("server://") + machine + QLatin1Char('/') + kLibraryIdentifier
        + QStringLiteral("/library/metadata/") + songIds.join(QLatin1Char(','));
}

QCoro::Task<std::optional<QString>> PlexService::createPlaylist(QString name)
{
    // The first call can cost several requests, since the identifier comes from a full
    // getServerInfo; later ones use the stored info.
    const QString machine = co_await machineIdentifier();
    const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("playlists"),
                                                          {
                                                              {QStringLiteral("type"), QStringLiteral("audio")},
                                                              {QStringLiteral("title"), name},
                                                              {QStringLiteral("smart"), QStringLiteral("0")},
                                                              {QStringLiteral("uri"), playlistUri({}, machine)},
                                                          },
                                                          "POST"));
    const auto items = childElements(root);
    if (items.empty())
        co_return std::nullopt;
    // The id is taken through the same reader as in getPlaylists, so it equals the one a later
    // listing gives.
    co_return parsePlexPlaylist(*items.begin(), selectedSectionKey(), server().id(), owner(), *m_clock).itemId;
}

QCoro::Task<bool> PlexService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    // Songs are added first, then entries removed, then the name set. The steps are separate
    // requests: if one fails the error goes to the caller, and those before it stay in effect on
    // the server. An update with nothing in it sends nothing and returns true. Removal takes the
    // ids of playlist entries, while adding takes song ids.
    const QString path = QStringLiteral("playlists/") + playlistId;
    if (!update.songIdsToAdd.isEmpty()) {
        const QString machine = co_await machineIdentifier();
        co_await httpClient()->send(mediaRequest(path + QStringLiteral("/items"),
                                                 {{QStringLiteral("uri"), playlistUri(update.songIdsToAdd, machine)}}, "PUT"));
    }
    // One after the other: each removal waits for the one before.
    for (const QString& entryId : std::as_const(update.itemIdsToRemove))
        co_await httpClient()->send(mediaRequest(path + QStringLiteral("/items/") + entryId, {}, "DELETE"));
    if (update.name)
        co_await httpClient()->send(mediaRequest(path, {{QStringLiteral("title"), *update.name}}, "PUT"));
    co_return true;
}

QCoro::Task<bool> PlexService::deletePlaylist(QString playlistId)
{
    co_await httpClient()->send(mediaRequest(QStringLiteral("playlists/") + playlistId, {}, "DELETE"));
    co_return true;
}

QCoro::Task<bool> PlexService::deleteItems(QStringList itemIds)
{
    // Items are deleted one at a time. The first failure ends the loop with an exception, and
    // items deleted before it stay deleted. An empty list returns true without a request.
    for (const QString& id : std::as_const(itemIds))
        co_await httpClient()->send(mediaRequest(QStringLiteral("library/metadata/") + id, {}, "DELETE"));
    co_return true;
}

QCoro::Task<bool> PlexService::setRating(int rating, RatingTarget target)
{
    // When several ids are given the song comes before the album and the album before the artist;
    // only that one item is rated.
    const QString key = ratingKeyOf(target.songId, target.albumId, target.artistId);
    co_await httpClient()->send(mediaRequest(QStringLiteral(":/rate"),
                                             {{QStringLiteral("key"), key},
                                              {QStringLiteral("identifier"), kLibraryIdentifier},
                                              {QStringLiteral("rating"), QString::number(rating)}},
                                             "PUT"));
    co_return true;
}

QCoro::Task<bool> PlexService::star(StarTarget target)
{
    // A favourite is nothing but a rating of 10, so starring replaces an earlier rating: a song
    // rated 6 becomes 10. The values are given in RatingTarget's field order, song, artist, album,
    // which is not the priority order setRating applies.
    co_return co_await setRating(10, RatingTarget{target.starredSongId, target.artistId, target.albumId});
}

QCoro::Task<bool> PlexService::unstar(StarTarget target)
{
    // A rating of 0 takes the item out of the favourites filter. The rating it had before star()
    // is not kept anywhere here and does not come back.
    co_return co_await setRating(0, RatingTarget{target.starredSongId, target.artistId, target.albumId});
}

QCoro::Task<> PlexService::scrobble(QString songId, bool, qint64)
{
    // Only the song's id is sent; the other two arguments have no effect for Plex.
    co_await httpClient()->send(mediaRequest(
        QStringLiteral(":/scrobble"), {{QStringLiteral("key"), songId}, {QStringLiteral("identifier"), kLibraryIdentifier}}));
}

QCoro::Task<std::optional<LyricsInfo>> PlexService::lyricOfStream(QString streamId, QString title, QString artist)
{
    // Failures stay with this stream: the others still count.
    try {
        // The strings are parameters by value, so each of the lookups running side by side owns
        // its texts while it waits.
        const XmlNode root = co_await sendForXml(mediaRequest(QStringLiteral("library/streams/") + streamId,
                                                              {{QStringLiteral("format"), QStringLiteral("xml")}}));
        const auto children = childElements(root);
        // A stream without content is no failure: it gives no lyrics and writes no trace.
        if (children.empty())
            co_return std::nullopt;
        const XmlNode& lyric = *children.begin();
        co_return LyricsInfo{title, artist, streamId,
                             plexattr::optional(lyric, "provider").value_or(QStringLiteral("plex")),
                             plexLyricsToLrc(lyric)};
    } catch (...) {
        // An error is only traced, and the absent result below stands for it. Were it to escape,
        // getLyrics would lose the lyrics of the other streams too.
        consoleTrace(QStringLiteral("lyricError: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<LyricsInfo>> PlexService::getLyrics(LyricsQuery query)
{
    if (!query.mediaSourceId)
        throw std::invalid_argument("Plex lyrics need the song's media source id");
    // The media source id is a comma-separated list whose first part is not a lyric stream:
    // "81,90,91" leaves 90 and 91 to be asked. Splitting gives at least one part, even for an
    // empty text, so there is a first one to remove. An id without commas leaves no streams and
    // the result is empty.
    QStringList streamIds = query.mediaSourceId->split(QLatin1Char(','));
    streamIds.removeFirst();
    // Every stream is asked at once; the answers are taken in stream order.
    std::vector<QCoro::Task<std::optional<LyricsInfo>>> pending;
    pending.reserve(size_t(streamIds.size()));
    for (const QString& id : std::as_const(streamIds))
        pending.push_back(lyricOfStream(id, query.title, query.artist));
    // Awaiting in the order of the list keeps the result in stream order, however the replies
    // arrive. With streams 90 and 91, the lyrics of 90 come first even if 91 answers sooner, and a
    // stream that gives nothing leaves no gap.
    QList<LyricsInfo> found;
    for (auto& task : pending)
        if (std::optional<LyricsInfo> lyric = co_await std::move(task))
            found.append(std::move(*lyric));
    co_return found;
}

QString PlexService::streamUrl(const QString& songId, AudioFormat format, const std::optional<QString>& partKeys,
                               AudioQuality quality)
{
    return streamUrlFor(*this, songId, format, partKeys, quality);
}

QStringList PlexService::coverUrl(const QString& itemId, const QString& albumTitle, const QString& artistText,
                                  const QString& coverArtId, CoverType type)
{
    return coverUrlFor(*this, itemId, albumTitle, artistText, coverArtId, type);
}

} // namespace velorin
