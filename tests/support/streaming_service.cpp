/*
 * Builds its URLs on the server's current base URL and sends real requests for song details and
 * lyrics, then drops the reply so the caller gets an empty result.
 */
#include "support/streaming_service.h"

#include "server/http/http_client.h"

namespace velorin::test {

QString StreamingService::streamUrl(const QString& songId, AudioFormat, const std::optional<QString>&, AudioQuality)
{
    // The parts are joined without a separator, so the base URL has to end in a slash.
    return currentBaseUrl() + QStringLiteral("rest/stream?id=") + songId + QStringLiteral("&u=ann&t=secret-token&s=salt");
}

QCoro::Task<> StreamingService::ask(const QString& method, const QString& songId)
{
    HttpRequestOptions request;
    request.url = QUrl(currentBaseUrl() + QStringLiteral("rest/") + method + QStringLiteral("?id=") + songId);
    try {
        // A request that throws a std::exception ends here, so the caller gets the same empty
        // answer as after one that succeeds.
        co_await httpClient()->send(std::move(request));
    } catch (const std::exception&) {
    }
}

QCoro::Task<std::optional<Song>> StreamingService::getSong(QString songId)
{
    co_await ask(QStringLiteral("getSong"), songId);
    co_return std::nullopt;
}

QCoro::Task<QList<LyricsInfo>> StreamingService::getLyrics(LyricsQuery query)
{
    co_await ask(QStringLiteral("getLyrics"), query.songId);
    co_return QList<LyricsInfo>{};
}

} // namespace velorin::test
