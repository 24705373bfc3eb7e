#include "server/subsonic/subsonic_service.h"
#include "model/unreadable_items.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/worker_task.h"
#include "database/row_deletes.h"
#include "model/date_helpers.h"
#include "model/subsonic_readers.h"
#include "server/auth/request_auth.h"
#include "server/auth/request_operations.h"
#include "server/auth/sort_words.h"
#include "server/errors/answer_checks.h"
#include "server/errors/server_request_error.h"
#include "server/http/http_date.h"
#include "server/search/playlist_query_parts.h"
#include "server/subsonic/missing_method.h"
#include "server/subsonic/subsonic_family_helpers.h"
#include "server/subsonic/subsonic_payload.h"

#include <QUuid>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace velorin {

namespace {

QString number(qint64 value) { return QString::number(value); }

const QString kAlphabetical = QStringLiteral("alphabeticalByName");
// The widest year range of the year list; a reversed range lists the newest first.
constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;

// Positions as numbers, highest first and each once: removing from the end keeps the
// positions of the songs still to remove valid across batches.
QStringList removalOrder(const QStringList& positions)
{
    QList<qint64> numbers;
    for (const QString& position : positions) {
        bool ok = false;
        const qint64 value = position.toLongLong(&ok);
        if (!ok || value < 0)
            throw std::invalid_argument("Not a playlist position: " + position.toStdString());
        numbers.append(value);
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<>());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList ordered;
    for (qint64 value : numbers)
        ordered.append(number(value));
    return ordered;
}

// The search of serverSearch; the empty text finds every song.
QueryItems searchQuery(const QString& searchText, const SearchOptions& options)
{
    const auto count = [&](int asked) {
        return number(options.searchAll ? SubsonicService::kSearchAllCount : asked);
    };
    return {{QStringLiteral("query"), searchText},
            {QStringLiteral("artistCount"), count(options.artistCount)},
            {QStringLiteral("albumCount"), count(options.albumCount)},
            {QStringLiteral("songCount"), count(options.songCount)},
            {QStringLiteral("artistOffset"), QStringLiteral("0")},
            {QStringLiteral("albumOffset"), QStringLiteral("0")},
            {QStringLiteral("songOffset"), number(options.songOffset)}};
}

// A change mark made of getIndexes' lastModified; other marks are album ids.
const QString kIndexesMark = QStringLiteral("indexes:");

std::optional<qint64> indexesTimeOf(const std::optional<QString>& mark)
{
    if (!mark || !mark->startsWith(kIndexesMark))
        return std::nullopt;
    bool ok = false;
    const qint64 time = mark->mid(kIndexesMark.size()).toLongLong(&ok);
    return ok && time > 0 ? std::optional<qint64>(time) : std::nullopt;
}

} // namespace

SubsonicService::SubsonicService(ServerConfig& server, HttpClient* httpClient, QObject* parent, const Clock& clock)
    : SubsonicFamilyService(server, httpClient, clock, parent)
{
}

QCoro::Task<HttpResponse> SubsonicService::get(QString path, QueryItems query)
{
    return subsonicApiGet(buildRequest(path, std::move(query)));
}

QCoro::Task<HttpResponse> SubsonicService::getJson(QString path, QueryItems query)
{
    HttpRequestOptions request = buildRequest(path, std::move(query));
    request.query.append({QStringLiteral("f"), QStringLiteral("json")});
    return subsonicApiGet(std::move(request));
}

void SubsonicService::checkSubsonicApiAnswer(const HttpResponse& response)
{
    if (!isSubsonicResponse(response))
        return;
    // Any answer that announces the extensions turns them on; only the status check's own
    // questions (the scan status, or the ping where that is refused), which every sync asks
    // first, turn them off again. So the pages of one sync keep one form even if a proxy or a
    // cached answer in between leaves the flag out.
    const QString path = response.request.url.path();
    if (response.data.value<SubsonicResponse>().openSubsonic)
        m_openSubsonic = true;
    else if (path.endsWith(QLatin1String("/rest/ping")) || path.endsWith(QLatin1String("/rest/getScanStatus")))
        m_openSubsonic = false;
}

QCoro::Task<bool> SubsonicService::passwordFormLearned(std::exception_ptr failure)
{
    const std::shared_ptr<ServerCredentials> credentials = currentCredentials(server());
    const std::optional<MSErrorInfo> info = msErrorInfoOf(failure);
    if (!credentials || credentials->legacyAuth || !info
        || (info->type != MSExceptionType::unsupportedAuthenticationMethod && info->type != MSExceptionType::missingParameter))
        co_return false;
    // The ping has no parameter of its own: its refusal can only be the token form's.
    try {
        co_await pingHost();
    } catch (...) {
        co_return false;
    }
    co_return credentials->legacyAuth;
}

QCoro::Task<std::optional<HttpResponse>> SubsonicService::getOptional(QString method, QueryItems query)
{
    if (m_missingMethods.contains(method))
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_return co_await get(QStringLiteral("rest/") + method, std::move(query));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isMissingMethod(failure, method))
        std::rethrow_exception(failure);
    m_missingMethods.insert(method);
    noteMissingMethod(server().id(), method);
    co_return std::nullopt;
}

namespace {

// The songs with the count of those left out as unreadable; no total or page. Playlist entries
// ("entry") carry their place in the server's list as their removal id, unreadable ones counted.
PagedResult<Song> readSongElements(const HttpResponse& response, QLatin1String elementName, const QString& serverId)
{
    PagedResult<Song> read;
    const UnreadableTally tally;
    const bool entries = elementName == QLatin1String("entry");
    qint64 place = 0;
    forEachPayloadElement(response, [&](const XmlNode& element) {
        if (xmlLocalName(element.name) != elementName)
            return;
        appendReadableXmlItem(read.items, QStringLiteral("song"), element, [&] {
            Song song = readSubsonicSong(element, serverId);
            if (entries)
                song.removeId = QString::number(place);
            return song;
        });
        ++place;
    });
    tally.tell(read);
    return read;
}

} // namespace

QList<Song> SubsonicService::songsIn(const std::optional<HttpResponse>& response, QLatin1String elementName)
{
    if (!response)
        return {};
    return readSongElements(*response, elementName, server().id()).items;
}

QCoro::Task<PagedResult<Song>> SubsonicService::songsOf(QString path, QueryItems query, QLatin1String elementName)
{
    const HttpResponse response = co_await get(path, std::move(query));
    // An album's or a playlist's songs take the reader milliseconds: it runs beside the UI loop.
    co_return co_await onWorker([response, elementName, serverId = server().id()] {
        return readSongElements(response, elementName, serverId);
    });
}

// ---- connection ----

QCoro::Task<bool> SubsonicService::login() { return pingHost(std::nullopt); }

QCoro::Task<MusicServerInfo> SubsonicService::getServerInfo()
{
    MusicServerInfo info;
    info.scanStatus = ScanStatus{};

    // A server whose scanner is not running may refuse the scan status: the count is then
    // unknown, and the version still comes with the ping.
    std::optional<HttpResponse> scanAnswer;
    try {
        scanAnswer = co_await get(QStringLiteral("rest/getScanStatus"));
    } catch (const std::exception& e) {
        logWarning(QStringLiteral("getScanStatus: ") + maskSecrets(QString::fromUtf8(e.what())));
    }
    const HttpResponse scan = scanAnswer.value_or(HttpResponse{});
    const auto envelopeType = subsonicEnvelopeType(scan);
    if (const auto payload = subsonicPayload(scan)) {
        const QString countText = payload->attribute(u"count").value_or(QStringLiteral("0"));
        bool ok = false;
        const qint64 count = countText.toLongLong(&ok);
        if (!ok)
            throw std::runtime_error("getScanStatus: count is not a number: " + countText.toStdString());
        info.scanStatus->count = count;
        info.scanStatus->scanning = payload->attribute(u"scanning") == QStringLiteral("true");
        if (envelopeType == QStringLiteral("navidrome"))
            info.scanStatus->lastScan = parseDateTimeOrNull(payload->attribute(u"lastScan"));
    }

    // The scan status's envelope already names the server and its version: a ping would only
    // ask again what it said.
    HttpResponse pong = scan;
    if (!isSubsonicResponse(scan))
        pong = co_await get(QStringLiteral("rest/ping"));
    if (isSubsonicResponse(pong)) {
        const auto envelope = pong.data.value<SubsonicResponse>();
        info.type = envelope.type;
        info.serverVersion = envelope.serverVersion;
    }

    server().info = info;
    notifyConfigurationChanged();
    co_return info;
}

QCoro::Task<std::optional<QString>> SubsonicService::libraryChangeMark(std::optional<QString> known)
{
    // The time the server last saw its folders change: it moves for a track added to an old
    // album and for one removed, which the newest album does not show. Told the time already
    // known, a server leaves the artist index out of an answer that would repeat it.
    QueryItems query;
    if (const std::optional<qint64> since = indexesTimeOf(known))
        query.append({QStringLiteral("ifModifiedSince"), number(*since + 1)});
    const HttpResponse indexes = co_await get(QStringLiteral("rest/getIndexes"), query);
    const QString modified = subsonicPayloadAttribute(indexes, u"lastModified").value_or(QString());
    bool ok = false;
    const qint64 modifiedMs = modified.toLongLong(&ok);
    if (modifiedMs > 0 && ok) {
        // A server may keep the time in whole seconds (supysonic does): a change later in the
        // second this answer was made would give the same time. Such a mark is one of a kind, so
        // the next look compares as moved and reads the list.
        const std::optional<QDateTime> answered = parseHttpDate(indexes.header("Date"));
        if (answered && answered->toSecsSinceEpoch() <= modifiedMs / 1000)
            co_return kIndexesMark + modified + QLatin1Char('~') + QUuid::createUuid().toString(QUuid::WithoutBraces);
        co_return kIndexesMark + modified;
    }
    // The head of the newest-albums list: one album, whatever the library's size.
    AlbumQuery newest;
    newest.pageSize = 1;
    newest.sortOptions = {SortOption{Sort::recentAdd, true}};
    const PagedResult<Album> head = co_await getAlbums(newest);
    if (head.items.isEmpty())
        co_return std::nullopt;
    co_return head.items.first().id;
}

// ---- lists ----

QCoro::Task<PagedResult<Song>> SubsonicService::getSongs(SongQuery query)
{
    const int pageSize = query.pageSize;
    const int page = query.page;
    if (query.genre) {
        const QList<Song> songs = (co_await songsOf(QStringLiteral("rest/getSongsByGenre"),
                                                   {{QStringLiteral("genre"), *query.genre},
                                                    {QStringLiteral("count"), number(pageSize)},
                                                    {QStringLiteral("offset"), number(qint64(pageSize) * (page - 1))}},
                                                   QLatin1String("song"))).items;
        co_return pageOf(songs, songs.size(), page, pageSize);
    }
    if (query.albumId)
        co_return co_await getAlbumSongs(*query.albumId, pageSize, page);
    if (query.random) {
        const int size = std::min(pageSize, kMaxRandomSongs);
        const QList<Song> songs = (co_await songsOf(QStringLiteral("rest/getRandomSongs"),
                                                    {{QStringLiteral("size"), number(size)}}, QLatin1String("song"))).items;
        co_return pageOf(songs, songs.size(), 1, size);
    }
    if (query.favourite == true) {
        const QList<Song> songs = (co_await songsOf(QStringLiteral("rest/getStarred"), {}, QLatin1String("song"))).items;
        co_return pageOf(songs, songs.size(), 1, 0);
    }
    if (!query.artistId) {
        // The empty query asks the search for every song.
        SearchOptions options;
        options.songCount = pageSize;
        options.albumCount = 0;
        options.artistCount = 0;
        options.songOffset = pageSize * (page - 1);
        const QString text = query.searchText.value_or(QString());
        if (text.isEmpty())
            co_return co_await librarySongPage(options, page, pageSize);
        const SearchResult found = co_await serverSearch(text, options);
        co_return pageOf(found.songs, std::nullopt, page, pageSize);
    }
    co_return co_await topSongsOfArtist(*query.artistId, page);
}

QCoro::Task<PagedResult<Song>> SubsonicService::librarySongPage(SearchOptions options, int page, int pageSize)
{
    // JSON where the server offers it: parsed once per page.
    const bool json = m_openSubsonic;
    const QueryItems query = searchQuery(QString(), options);
    const HttpResponse response
        = json ? co_await getJson(QStringLiteral("rest/search3"), query) : co_await get(QStringLiteral("rest/search3"), query);
    // A page of 500 songs takes the reader tens of milliseconds: it runs beside the UI loop.
    co_return co_await onWorker([response, json, page, pageSize, serverId = server().id()] {
        QList<Song> songs;
        const UnreadableTally tally;
        if (json) {
            const QJsonArray items = subsonicJsonList(response, QLatin1String("searchResult3"), QLatin1String("song"));
            songs.reserve(items.size());
            for (const QJsonValue& item : items)
                appendReadableJsonItem(songs, QStringLiteral("song"), item,
                                       [&] { return readSubsonicJsonSong(item.toObject(), serverId); });
        } else if (response.status == 200) {
            forEachPayloadElement(response, [&](const XmlNode& element) {
                if (xmlLocalName(element.name) == QLatin1String("song"))
                    appendReadableXmlItem(songs, QStringLiteral("song"), element,
                                          [&] { return readSubsonicSong(element, serverId); });
            });
        }
        PagedResult<Song> result = pageOf(std::move(songs), std::nullopt, page, pageSize);
        tally.tell(result);
        return result;
    });
}

QCoro::Task<PagedResult<Song>> SubsonicService::topSongsOfArtist(QString artistId, int page)
{
    const auto artist = co_await getArtistInfo(artistId);
    if (!artist || artist->name.isEmpty())
        co_return pageOf(QList<Song>{}, std::nullopt, page, 0);
    // A server answers at most "count" songs (none for 0): a token login takes them in one piece
    // of up to one page's worth, a legacy one page by page.
    const int perPage = canListAllSongs(QStringLiteral("subsonic"), requireCredentials().legacyAuth)
        ? 0
        : kTopSongsPerPage;
    const QList<Song> songs = songsIn(co_await getOptional(QStringLiteral("getTopSongs"),
                                                           {{QStringLiteral("artist"), artist->name},
                                                            {QStringLiteral("count"), number(qint64(qMax(page, 1)) * kTopSongsPerPage)}}),
                                      QLatin1String("song"));
    co_return pageOf(songs, songs.size(), page, perPage);
}

QCoro::Task<PagedResult<Song>> SubsonicService::getAlbumSongs(QString albumId, int pageSize, int page)
{
    PagedResult<Song> songs
        = co_await songsOf(QStringLiteral("rest/getAlbum"), {{QStringLiteral("id"), albumId}}, QLatin1String("song"));
    songs.total = songs.items.size();
    songs.page = page;
    songs.pageSize = pageSize;
    co_return songs;
}

QCoro::Task<PagedResult<Album>> SubsonicService::getAlbums(AlbumQuery query)
{
    if (query.genre)
        co_return pageOf(QList<Album>{}, std::nullopt, 1, query.pageSize);
    QList<Album> albums;
    if (query.artistId) {
        const HttpResponse response = co_await get(QStringLiteral("rest/getArtist"), {{QStringLiteral("id"), *query.artistId}});
        if (const auto payload = subsonicPayload(response))
            for (const XmlNode* element : childElementsNamed(*payload, QLatin1String("album")))
                appendReadableXmlItem(albums, QStringLiteral("album"), *element, [&] { return parseSubsonicAlbum(*element, server().id()); });
        co_return pageOf(albums, albums.size(), 1, albums.size());
    }
    const SortOption sort = query.sortOptions.isEmpty() ? SortOption{Sort::recentAdd, true} : query.sortOptions.first();
    const QString type = serverSortKey(sort.sort, MusicServerType::subsonic);
    QueryItems list{{QStringLiteral("type"), type},
                    {QStringLiteral("size"), number(query.pageSize)},
                    {QStringLiteral("offset"), number(qint64(query.pageSize) * (query.page - 1))}};
    if (type == QLatin1String("byYear")) {
        list.append({QStringLiteral("fromYear"), number(sort.descending ? kLastYear : kFirstYear)});
        list.append({QStringLiteral("toYear"), number(sort.descending ? kFirstYear : kLastYear)});
    }
    const bool json = m_openSubsonic;
    const HttpResponse response = co_await albumList(std::move(list), json);
    // Read beside the UI loop, as the song pages are.
    co_return co_await onWorker([response, json, page = query.page, pageSize = query.pageSize, serverId = server().id()] {
        QList<Album> albums;
        const UnreadableTally tally;
        if (json) {
            const QJsonArray items = subsonicJsonList(response, QLatin1String("albumList2"), QLatin1String("album"));
            albums.reserve(items.size());
            for (const QJsonValue& item : items)
                appendReadableJsonItem(albums, QStringLiteral("album"), item,
                                       [&] { return parseSubsonicJsonAlbum(item.toObject(), serverId); });
        } else {
            forEachPayloadElement(response, [&](const XmlNode& element) {
                appendReadableXmlItem(albums, QStringLiteral("album"), element, [&] { return parseSubsonicAlbum(element, serverId); });
            });
        }
        PagedResult<Album> result = pageOf(std::move(albums), std::nullopt, page, pageSize);
        tally.tell(result);
        return result;
    });
}

QCoro::Task<HttpResponse> SubsonicService::albumList(QueryItems query, bool json)
{
    const QString type = query.value(0).second;
    const QString path = QStringLiteral("rest/getAlbumList2");
    const QString missing = QStringLiteral("getAlbumList2 type ") + type;
    QueryItems alphabetical{{QStringLiteral("type"), kAlphabetical}, query.value(1), query.value(2)};
    if (type != kAlphabetical && m_missingMethods.contains(missing))
        co_return co_await (json ? getJson(path, alphabetical) : get(path, alphabetical));
    std::exception_ptr failure;
    try {
        co_return co_await (json ? getJson(path, query) : get(path, query));
    } catch (...) {
        failure = std::current_exception();
    }
    // A server without this list type (error 0) still has the alphabetical list.
    const auto info = msErrorInfoOf(failure);
    if (type == kAlphabetical || !info || info->code != QLatin1String("SU_0"))
        std::rethrow_exception(failure);
    m_missingMethods.insert(missing);
    noteMissingMethod(server().id(), missing);
    co_return co_await (json ? getJson(path, alphabetical) : get(path, alphabetical));
}

namespace {

// The artists of getArtists (getIndexes on a music-tag server) sit under their index letters.
const QString kArtistIndexElement = QStringLiteral("index");
// A page of the streamed artist list when the caller asks no page size.
constexpr int kArtistPageSize = 5000;

struct ArtistPage {
    QList<Artist> artists;
    bool more = true;
    UnreadableItems unreadable;
};

// Up to `count` more artists of the reply; `more` turns false once it is read through, and
// `unreadable` gains the artists left out.
QList<Artist> readArtists(const HttpResponse& response, XmlGrandchildStream& stream, int count, const QString& serverId,
                          bool& more, UnreadableItems& unreadable)
{
    QList<Artist> artists;
    const UnreadableTally tally;
    more = readingDocument(response, [&] {
        return stream.next(count, [&](const XmlNode& element) {
            appendReadableXmlItem(artists, QStringLiteral("artist"), element, [&] { return parseSubsonicArtist(element, serverId); });
        });
    });
    unreadable.count += tally.count();
    unreadable.ids += tally.ids();
    return artists;
}

} // namespace

QCoro::Task<HttpResponse> SubsonicService::artistList()
{
    const bool musicTag = server().info && server().info->type == QStringLiteral("musicTag");
    return get(musicTag ? QStringLiteral("rest/getIndexes") : QStringLiteral("rest/getArtists"));
}

QCoro::Task<PagedResult<Artist>> SubsonicService::getArtists(ArtistQuery query)
{
    if (query.genre)
        co_return pageOf(QList<Artist>{}, std::nullopt, query.page, query.pageSize);
    const HttpResponse response = co_await artistList();
    // Every artist in one reply: read beside the UI loop.
    co_return co_await onWorker([response, page = query.page, serverId = server().id()] {
        QList<Artist> artists;
        UnreadableItems unreadable;
        if (auto stream = payloadGrandchildren(response, kArtistIndexElement)) {
            bool more = true;
            artists = readArtists(response, *stream, std::numeric_limits<int>::max(), serverId, more, unreadable);
        }
        PagedResult<Artist> result = pageOf(std::move(artists), std::nullopt, page, 0);
        result.unreadable = unreadable.count;
        result.unreadableIds = unreadable.ids;
        return result;
    });
}

QCoro::Task<UnreadableItems> SubsonicService::forEachArtistPage(int pageSize, ArtistPageSink take)
{
    const HttpResponse response = co_await artistList();
    const int count = pageSize > 0 ? pageSize : kArtistPageSize;
    // The reply is read beside the UI loop, each page while the one before is stored.
    auto stream = std::make_shared<std::optional<XmlGrandchildStream>>();
    const auto readPage = [response, stream, count, serverId = server().id()] {
        return onWorker([response, stream, count, serverId] {
            ArtistPage page;
            if (!*stream)
                *stream = payloadGrandchildren(response, kArtistIndexElement);
            if (*stream)
                page.artists = readArtists(response, **stream, count, serverId, page.more, page.unreadable);
            else
                page.more = false;
            return page;
        });
    };
    std::optional<QCoro::Task<ArtistPage>> ahead = readPage();
    std::exception_ptr error;
    UnreadableItems unreadable;
    try {
        while (ahead) {
            QCoro::Task<ArtistPage> current = std::move(*ahead);
            ahead.reset();
            ArtistPage page = co_await std::move(current);
            unreadable.count += page.unreadable.count;
            unreadable.ids += page.unreadable.ids;
            if (page.more)
                ahead = readPage();
            if (!page.artists.isEmpty())
                co_await take(std::move(page.artists));
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing may still read when the caller goes on.
    if (ahead) {
        try {
            co_await std::move(*ahead);
        } catch (...) {
        }
    }
    if (error)
        std::rethrow_exception(error);
    co_return unreadable;
}

QCoro::Task<std::optional<Album>> SubsonicService::getAlbum(QString albumId)
{
    const HttpResponse response = co_await get(QStringLiteral("rest/getAlbum"), {{QStringLiteral("id"), albumId}});
    const auto payload = subsonicPayload(response);
    if (!payload)
        co_return std::nullopt;
    co_return parseSubsonicAlbum(*payload, server().id());
}

QCoro::Task<std::optional<Artist>> SubsonicService::getArtistInfo(QString artistId)
{
    Artist artist = placeholderArtist(artistId, server().id(), QStringLiteral("subsonic"));

    const QueryItems byId{{QStringLiteral("id"), artistId}};
    const HttpResponse found = co_await get(QStringLiteral("rest/getArtist"), byId);
    if (const auto payload = subsonicPayload(found))
        artist = parseSubsonicArtist(*payload, server().id());

    const std::optional<HttpResponse> info = co_await getOptional(QStringLiteral("getArtistInfo2"), byId);
    if (!info) {
        // Details without biography and similar artists, on a server that has none to give.
        artist.similarArtists = std::vector<Artist>{};
        co_return artist;
    }
    const auto payload = subsonicPayload(*info);
    if (!payload)
        co_return std::nullopt;
    std::vector<Artist> similar;
    if (childElements(*payload).empty()) {
        if (const auto biography = payload->attribute(u"biography"))
            artist.biography = biography;
    } else {
        for (const XmlNode& child : childElements(*payload)) {
            const QString name = xmlLocalName(child.name);
            if (name == QLatin1String("biography"))
                artist.biography = child.textContent();
            else if (name == QLatin1String("similarArtist"))
                similar.push_back(parseSubsonicArtist(child, server().id()));
        }
    }
    artist.similarArtists = std::move(similar);
    co_return artist;
}

QCoro::Task<PagedResult<Playlist>> SubsonicService::getPlaylists(int pageSize)
{
    const HttpResponse response = co_await get(QStringLiteral("rest/getPlaylists"));
    QList<Playlist> playlists;
    const UnreadableTally tally;
    forEachPayloadElement(response, [&](const XmlNode& element) {
        if (xmlLocalName(element.name) == QLatin1String("playlist"))
            appendReadableXmlItem(playlists, QStringLiteral("playlist"), element, [&] { return parseSubsonicPlaylist(element, server().id()); });
    });
    PagedResult<Playlist> result = pageOf(playlists, std::nullopt, 1, pageSize);
    tally.tell(result);
    co_return result;
}

QCoro::Task<std::optional<Playlist>> SubsonicService::getPlaylist(QString playlistId)
{
    m_heldEntries.reset();
    const HttpResponse response = co_await get(QStringLiteral("rest/getPlaylist"), {{QStringLiteral("id"), playlistId}});
    const auto payload = subsonicPayload(response);
    if (!payload || xmlLocalName(payload->name) != QLatin1String("playlist"))
        co_return std::nullopt;
    Playlist playlist = parseSubsonicPlaylist(*payload, server().id());
    PagedResult<Song> entries = co_await onWorker([response, serverId = server().id()] {
        return readSongElements(response, QLatin1String("entry"), serverId);
    });
    m_heldEntries = HeldEntries{playlistId, std::move(entries.items), entries.unreadable, entries.unreadableIds, clock().nowMs()};
    co_return playlist;
}

QCoro::Task<PagedResult<Song>> SubsonicService::getPlaylistSongs(QString playlistId, int, int, QList<SortOption>)
{
    // "Right after": within seconds, so a later look sees what others changed meanwhile.
    constexpr qint64 kHeldForMs = 10000;
    PagedResult<Song> entries;
    if (const std::optional<HeldEntries> held = std::exchange(m_heldEntries, std::nullopt);
        held && held->playlistId == playlistId && clock().nowMs() - held->atMs <= kHeldForMs) {
        entries.items = held->entries;
        entries.unreadable = held->unreadable;
        entries.unreadableIds = held->unreadableIds;
    } else {
        entries = co_await songsOf(QStringLiteral("rest/getPlaylist"), {{QStringLiteral("id"), playlistId}},
                                   QLatin1String("entry"));
    }
    // Each entry's removal id is its place in the server's list (readSongElements).
    const qint64 count = entries.items.size();
    entries.total = count;
    entries.page = 1;
    entries.pageSize = count;
    co_return entries;
}

QCoro::Task<std::optional<Song>> SubsonicService::getSong(QString songId)
{
    const HttpResponse response = co_await get(QStringLiteral("rest/getSong"), {{QStringLiteral("id"), songId}});
    const auto payload = subsonicPayload(response);
    if (!payload || xmlLocalName(payload->name) != QLatin1String("song"))
        co_return std::nullopt;
    co_return readSubsonicSong(*payload, server().id());
}

QCoro::Task<QList<Genre>> SubsonicService::getGenres()
{
    const HttpResponse response = co_await get(QStringLiteral("rest/getGenres"));
    QList<Genre> genres;
    forEachPayloadElement(response, [&](const XmlNode& element) {
        if (xmlLocalName(element.name) == QLatin1String("genre"))
            genres.append(parseSubsonicGenre(element, server().id()));
    });
    co_return genres;
}

QCoro::Task<QList<Song>> SubsonicService::getSimilarSongs(QString songId, int)
{
    co_return songsIn(co_await getOptional(QStringLiteral("getSimilarSongs"),
                                           {{QStringLiteral("id"), songId}, {QStringLiteral("count"), QStringLiteral("20")}}),
                      QLatin1String("song"));
}

QCoro::Task<QList<LyricsInfo>> SubsonicService::getLyrics(LyricsQuery query)
{
    const std::optional<HttpResponse> response = co_await getOptional(
        QStringLiteral("getLyrics"), {{QStringLiteral("artist"), query.artist}, {QStringLiteral("title"), query.title}});
    if (!response)
        co_return QList<LyricsInfo>{};
    const auto payload = subsonicPayload(*response);
    if (!payload)
        co_return QList<LyricsInfo>{};
    LyricsInfo lyrics;
    lyrics.title = query.title;
    lyrics.artist = query.artist;
    lyrics.id = query.songId;
    lyrics.plugin = QStringLiteral("Subsonic API");
    lyrics.lyric = payload->textContent();
    co_return QList<LyricsInfo>{lyrics};
}

QCoro::Task<SearchResult> SubsonicService::serverSearch(QString searchText, SearchOptions options)
{
    const HttpResponse response = co_await get(QStringLiteral("rest/search3"), searchQuery(searchText, options));
    SearchResult result;
    if (response.status != 200)
        co_return result;
    forEachPayloadElement(response, [&](const XmlNode& element) {
        const QString name = xmlLocalName(element.name);
        if (name == QLatin1String("artist"))
            appendReadableXmlItem(result.artists, QStringLiteral("artist"), element, [&] { return parseSubsonicArtist(element, server().id()); });
        else if (name == QLatin1String("album"))
            appendReadableXmlItem(result.albums, QStringLiteral("album"), element, [&] { return parseSubsonicAlbum(element, server().id()); });
        else if (name == QLatin1String("song"))
            appendReadableXmlItem(result.songs, QStringLiteral("song"), element, [&] { return readSubsonicSong(element, server().id()); });
    });
    co_return result;
}

// ---- edits ----

QCoro::Task<> SubsonicService::scrobble(QString songId, bool, qint64 playedAtMs)
{
    // Every report is a submission: the play has happened when it is sent.
    co_await subsonicApiGet(subsonicApiRequest(
        QStringLiteral("rest/scrobble"),
        {{QStringLiteral("id"), songId}, {QStringLiteral("submission"), QStringLiteral("true")}},
        {{QStringLiteral("time"), number(playedAtMs)}}));
}

QCoro::Task<bool> SubsonicService::setRating(int rating, RatingTarget target)
{
    const QString id = ratingTargetId(target);
    co_await get(QStringLiteral("rest/setRating"), {{QStringLiteral("id"), id}, {QStringLiteral("rating"), number(rating)}});
    co_return true;
}

QCoro::Task<bool> SubsonicService::deletePlaylist(QString playlistId)
{
    m_heldEntries.reset();
    co_await get(QStringLiteral("rest/deletePlaylist"), {{QStringLiteral("id"), playlistId}});
    co_return true;
}

QCoro::Task<std::optional<QString>> SubsonicService::createPlaylist(QString name)
{
    const HttpResponse response = co_await subsonicApiGet(
        subsonicApiRequest(QStringLiteral("rest/createPlaylist"), {}, {{QStringLiteral("name"), name}}));
    if (const auto payload = subsonicPayload(response))
        co_return payload->attribute(u"id");

    // Servers of the older API answer an empty envelope: the new playlist is the latest one.
    const PagedResult<Playlist> playlists = co_await getPlaylists();
    const Playlist* latest = nullptr;
    for (const Playlist& playlist : playlists.items)
        if (!latest || playlist.createTime.toMSecsSinceEpoch() > latest->createTime.toMSecsSinceEpoch())
            latest = &playlist;
    if (latest && latest->name == name)
        co_return latest->itemId;
    co_return std::nullopt;
}

QCoro::Task<bool> SubsonicService::updatePlaylist(QString playlistId, PlaylistUpdate update)
{
    m_heldEntries.reset();
    QueryItems base{{QStringLiteral("playlistId"), playlistId}};
    if (update.name)
        base.append({QStringLiteral("name"), *update.name});
    const QString path = QStringLiteral("rest/updatePlaylist");

    if (update.songIdsToAdd.isEmpty() && update.itemIdsToRemove.isEmpty()) {
        if (!update.name)
            co_return true;
        // A GET like every other call: a POST needs a form body and the server's formPost extension.
        co_await subsonicApiGet(subsonicApiRequest(path, {}, base));
        co_return true;
    }

    QStringList additions = update.songIdsToAdd;
    QStringList removals = removalOrder(update.itemIdsToRemove);
    while (!additions.isEmpty() || !removals.isEmpty()) {
        // whole parts from the front, as many as the budget takes (at least one)
        QStringList& items = additions.isEmpty() ? removals : additions;
        QString (*const partOf)(const QString&) = additions.isEmpty() ? removeIndexQueryPart : addSongQueryPart;
        QString parts;
        qsizetype taken = 0;
        for (; taken < items.size(); ++taken) {
            const QString part = partOf(items.at(taken));
            if (taken > 0 && parts.size() + part.size() > kUpdateQueryBudget)
                break;
            parts += part;
        }
        items.remove(0, taken);
        parts.chop(1); // the trailing "&": the rest of the query follows
        co_await subsonicApiGet(subsonicApiRequest(path + QLatin1Char('?') + parts, {}, base));
    }
    co_return true;
}

} // namespace velorin
