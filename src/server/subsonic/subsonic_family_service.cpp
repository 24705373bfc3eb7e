/*
 * Builds and sends the Subsonic API calls that both clients share, and forwards URL building and
 * host checks to free functions that take the client itself. A star or unstar goes through
 * starRequest, which builds the request with subsonicApiRequest and sends it with subsonicApiGet.
 * There the answer passes the check of the derived class, and a failure may lead to one second
 * attempt with renewed credentials.
 */
#include "server/subsonic/subsonic_family_service.h"

#include "server/auth/request_operations.h"
#include "server/config/music_service_config.h"
#include "server/hosts/ping_host.h"
#include "server/urls/cover_urls.h"
#include "server/urls/stream_urls.h"

#include <QPointer>

namespace velorin {

SubsonicFamilyService::SubsonicFamilyService(ServerConfig& server, HttpClient* httpClient, const Clock& clock,
                                             QObject* parent)
    : MusicService(server, httpClient, parent), m_clock(&clock)
{
}

HttpRequestOptions SubsonicFamilyService::subsonicApiRequest(const QString& path, QueryItems before,
                                                             QueryItems after)
{
    HttpRequestOptions request = buildRequest(path, std::move(before), AuthPlacement::query);
    // Order matters here: buildRequest has already placed the authentication after the first
    // parameters, so these can only go behind it.
    request.query.append(after);
    return request;
}

QCoro::Task<bool> SubsonicFamilyService::passwordFormLearned(std::exception_ptr) { co_return false; }

QCoro::Task<HttpResponse> SubsonicFamilyService::subsonicApiGet(HttpRequestOptions request)
{
    HttpClient* client = httpClient();
    if (!client)
        throw std::logic_error("The server client has no HTTP client");
    // C++ allows no co_await inside a catch block, so the failure is stored and dealt with after
    // it.
    std::exception_ptr failure;
    try {
        HttpResponse response = co_await httpGet(*client, {}, {}, request);
        checkSubsonicApiAnswer(response);
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard turns null if this client is destroyed during the waits below. Then the first
    // failure is rethrown, or the second answer is returned unchecked, without calling into the
    // dead object.
    const QPointer<SubsonicFamilyService> guard(this);
    if (!co_await passwordFormLearned(failure) || !guard)
        std::rethrow_exception(failure);
    // The request was built with the refused form, so its authentication has to be renewed before
    // it goes out again. This second send stands outside the try block: its failure goes straight
    // to the caller and there is no third attempt.
    renewAuthentication(request);
    HttpResponse response = co_await httpGet(*client, {}, {}, std::move(request));
    if (guard)
        checkSubsonicApiAnswer(response);
    co_return response;
}

QCoro::Task<bool> SubsonicFamilyService::starRequest(QString path, StarTarget target)
{
    // Every id that is set is sent, not just the first: song 7 with album 9 gives id=7 and
    // albumId=9 in one request.
    QueryItems ids;
    if (target.starredSongId)
        ids.append({QStringLiteral("id"), *target.starredSongId});
    if (target.albumId)
        ids.append({QStringLiteral("albumId"), *target.albumId});
    if (target.artistId)
        ids.append({QStringLiteral("artistId"), *target.artistId});
    co_await subsonicApiGet(subsonicApiRequest(path, {}, ids));
    // A failure leaves as an exception, so false is never returned.
    co_return true;
}

QCoro::Task<bool> SubsonicFamilyService::star(StarTarget target)
{
    return starRequest(QStringLiteral("rest/star"), std::move(target));
}

QCoro::Task<bool> SubsonicFamilyService::unstar(StarTarget target)
{
    return starRequest(QStringLiteral("rest/unstar"), std::move(target));
}

QString SubsonicFamilyService::streamUrl(const QString& songId, AudioFormat format,
                                         const std::optional<QString>& partKeys, AudioQuality quality)
{
    return streamUrlFor(*this, songId, format, partKeys, quality);
}

QStringList SubsonicFamilyService::coverUrl(const QString& itemId, const QString& albumTitle,
                                            const QString& artistText, const QString& coverArtId, CoverType type)
{
    return coverUrlFor(*this, itemId, albumTitle, artistText, coverArtId, type);
}

QCoro::Task<bool> SubsonicFamilyService::pingHost(std::optional<QString> baseUrl)
{
    PingHostHooks hooks;
    hooks.clock = m_clock;
    return pingHostFor(*this, std::move(baseUrl), std::move(hooks));
}

void SubsonicFamilyService::notifyConfigurationChanged()
{
    server().notifyChanged();
}

} // namespace velorin
