/*
 * Supplies what the clients of all server kinds share: choosing the host, building authenticated
 * requests, and default answers for operations a kind may lack. buildRequest ties the pieces
 * together: it takes the credentials, joins the current host with the path, places the
 * authentication and attaches the extras. Those extras carry callbacks that lead back to the
 * client's own relogin and renewAuthentication, so a request can be repeated with new credentials.
 */
#include "server/music_service.h"
#include "server/data/data_support.h"
#include "server/urls/url_join.h"

#include "server/auth/request_auth.h"
#include "server/http/http_client.h"

namespace velorin {

namespace {

// Not a coroutine lambda: the frame must not point into a callable that may be gone.
QCoro::Task<bool> reloginOf(QPointer<MusicService> client)
{
    // The pointer is a by-value parameter and so lives in the coroutine frame; it reads null once
    // the client has been destroyed.
    if (!client)
        co_return false;
    co_return co_await client->relogin();
}

} // namespace

MissingCredentialsError::MissingCredentialsError() : std::runtime_error("No current credentials for the server") {}

NotImplementedError::NotImplementedError(const QString& operation)
    : std::logic_error((operation + QStringLiteral(" is not implemented for this server kind")).toStdString())
{
}

MusicService::MusicService(ServerConfig& server, HttpClient* httpClient, QObject* parent)
    : QObject(parent), m_server(server.clientHold()), m_httpClient(httpClient)
{
    // Every other method dereferences m_server without a check, so an empty hold has to stop
    // construction here.
    if (!m_server)
        throw std::logic_error("a client for a server that is gone");
}

MusicService::~MusicService() = default;

QString MusicService::lyricsKey(const LyricsQuery& query)
{
    // The line feeds keep neighbouring fields apart, so "ab" with "c" and "a" with "bc" give
    // different keys. An absent media source and an empty one give the same key.
    return query.songId + QLatin1Char('\n') + query.title + QLatin1Char('\n') + query.artist + QLatin1Char('\n')
        + query.mediaSourceId.value_or(QString());
}

QString MusicService::currentBaseUrl()
{
    const auto& hosts = m_server->hosts;
    if (hosts.isEmpty())
        return {};
    // The correction is stored: with two hosts, index 5 becomes 0 and hostIndex() then answers 0
    // as well. An empty host list returns earlier and leaves the index alone.
    if (m_hostIndex < 0 || m_hostIndex >= hosts.size())
        m_hostIndex = 0;
    return hosts.at(m_hostIndex).url;
}

QString MusicService::selectedSectionKey() const { return m_server->selectedSectionKey.value_or(QString()); }

QString MusicService::rowSectionKey() const { return velorin::rowSectionKey(*m_server); }

QVariantMap MusicService::requestExtra()
{
    // The extras may outlive this client, so the callbacks hold a guarded pointer instead of
    // `this`.
    const QPointer<MusicService> self(this);
    return makeRequestExtra(
        kind(), [self] { return reloginOf(self); },
        [self](HttpRequestOptions& request) {
            if (self)
                self->renewAuthentication(request);
        });
}

ServerCredentials& MusicService::requireCredentials() const
{
    const auto credentials = currentCredentials(*m_server);
    if (!credentials)
        throw MissingCredentialsError();
    return *credentials;
}

void MusicService::renewAuthentication(HttpRequestOptions& request)
{
    // Without current credentials the request keeps the authentication it already has; unlike
    // buildRequest, this does not throw.
    if (const auto credentials = currentCredentials(*m_server))
        renewRequestAuthentication(request, *credentials, kind());
}

HttpRequestOptions MusicService::buildRequest(const QString& path, QueryItems query, AuthPlacement placement)
{
    const ServerCredentials& credentials = requireCredentials();
    // Only the default is resolved by kind; an explicit placement stands. With `none` the request
    // carries no authentication, yet credentials must still exist, because they were required
    // above.
    if (placement == AuthPlacement::kindDefault)
        placement = kind() == MusicServerType::subsonic ? AuthPlacement::query : AuthPlacement::headers;
    HttpRequestOptions options;
    options.url = joinUrl(currentBaseUrl(), path);
    options.query = std::move(query);
    if (placement == AuthPlacement::query)
        options.query.append(authQuery(credentials, kind()));
    if (placement == AuthPlacement::headers)
        options.headers = authHeaders(credentials, kind());
    options.extras = requestExtra();
    return options;
}

QCoro::Task<bool> MusicService::relogin() { co_return false; }

QCoro::Task<QList<MSSection>> MusicService::getSections(bool) { co_return QList<MSSection>{}; }

QCoro::Task<UnreadableItems> MusicService::forEachArtistPage(int pageSize, ArtistPageSink take)
{
    // Capturing `take` by reference holds because it is a parameter kept in this coroutine's
    // frame, which lasts until the awaited walk ends.
    co_return co_await forEachServerPage<Artist>(
        QStringLiteral("getArtists"),
        [this, pageSize](int page) {
            ArtistQuery query;
            query.pageSize = pageSize;
            query.page = page;
            return getArtists(query);
        },
        [&take](PagedResult<Artist>& reply) { return take(std::move(reply.items)); },
        [](const Artist& artist) { return artist.itemId; });
}

QCoro::Task<PagedResult<FolderEntry>> MusicService::getFolderItems(int page, std::optional<QString>, int pageSize)
{
    PagedResult<FolderEntry> empty;
    empty.total = 0;
    empty.page = page;
    empty.pageSize = pageSize;
    co_return empty;
}

QCoro::Task<QList<Song>> MusicService::getSimilarSongs(QString, int) { co_return QList<Song>{}; }

QCoro::Task<> MusicService::scrobble(QString, bool, qint64) { co_return; }

QCoro::Task<bool> MusicService::setRating(int, RatingTarget)
{
    // A server without credentials reports that first, before the missing operation. The co_return
    // after the throw is never reached but makes this a coroutine, so the error surfaces when the
    // task is awaited, not at the call.
    requireCredentials();
    throw NotImplementedError(QStringLiteral("setRating"));
    co_return false;
}

QCoro::Task<bool> MusicService::deleteItems(QStringList)
{
    requireCredentials();
    throw NotImplementedError(QStringLiteral("deleteItems"));
    co_return false;
}

QCoro::Task<QList<PlexAgent>> MusicService::getAgents() { co_return QList<PlexAgent>{}; }

QCoro::Task<std::optional<QString>> MusicService::libraryChangeMark(std::optional<QString>) { co_return std::nullopt; }

} // namespace velorin
