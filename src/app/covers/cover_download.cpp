/*
 * Fetches cover pictures through the image cache and decides which address and which headers to
 * use for them. firstReachableUrl picks a host among candidates, serverHeadersFor limits
 * credentials to the server's origin, and downloadCoverFile follows redirects if asked, fetches
 * the file and rejects placeholders and text answers. Failures end in a fallback address or an
 * empty result.
 */
#include "app/covers/cover_download.h"

#include "server/auth/request_auth.h"
#include "server/http/http_error.h"
#include "server/http/url_origin.h"
#include "server/music_service.h"
#include "server/urls/url_cache_key.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>

#include <exception>

namespace velorin {

namespace {

// Hashes the whole file as a stream. The digests must be lower-case hex, as toHex gives; a file
// that cannot be opened is not counted as a placeholder.
bool isPlaceholder(const QString& path, const QStringList& digests)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return digests.contains(QString::fromLatin1(hash.result().toHex()));
}

bool hasRejectedEnding(const QString& path, const QStringList& endings)
{
    for (const QString& ending : endings)
        if (path.endsWith(ending, Qt::CaseInsensitive))
            return true;
    return false;
}

QCoro::Task<QUrl> redirectTarget(ImageCache& cache, QUrl url, HeaderList headers)
{
    HttpRequestOptions request;
    request.method = "HEAD";
    request.url = url;
    request.headers = std::move(headers);
    request.responseType = ResponseType::bytes;
    try {
        const HttpResponse response = co_await cache.httpClient().send(std::move(request));
        co_return response.redirects.isEmpty() ? url : response.redirects.last();
    } catch (const HttpError& error) {
        // A failed HEAD may still have been redirected before its error answer, so the last hop is
        // used. Without one the original URL is returned; exceptions other than HttpError pass to
        // the caller.
        if (error.response() && !error.response()->redirects.isEmpty())
            co_return error.response()->redirects.last();
    }
    co_return url;
}

} // namespace

HeaderList serverHeadersFor(MusicService& server, const QString& url)
{
    const QString base = server.currentBaseUrl();
    if (base.isEmpty() || !sameOrigin(QUrl(url), QUrl(base)))
        return {};
    return currentAuthHeaders(server).value_or(HeaderList{});
}

QCoro::Task<QString> firstReachableUrl(MusicService& server, QStringList candidates)
{
    if (candidates.isEmpty())
        co_return QString();
    if (candidates.size() == 1)
        co_return candidates.first();
    // The server may be deleted while a HEAD is awaited. After a wait it is reached only through
    // this guard, and the loop stops once it is gone.
    const QPointer<MusicService> guard(&server);
    for (const QString& candidate : candidates) {
        if (!guard || !guard->httpClient())
            break;
        HttpRequestOptions request;
        request.method = "HEAD";
        request.url = QUrl(candidate);
        request.headers = serverHeadersFor(*guard, candidate);
        request.responseType = ResponseType::bytes;
        try {
            co_await guard->httpClient()->send(std::move(request));
            co_return candidate;
        } catch (...) {
            // an unreachable candidate is passed over
        }
    }
    co_return candidates.first();
}

QCoro::Task<std::optional<QString>> downloadCoverFile(ImageCache& cache, QString url, QStringList rejectedEndings,
                                                      HeaderList headers, bool resolveRedirect,
                                                      QStringList placeholderDigests)
{
    if (url.isEmpty())
        co_return std::nullopt;
    try {
        const QUrl asked(url);
        QUrl source = asked;
        if (resolveRedirect)
            source = co_await redirectTarget(cache, asked, headers);
        // A redirect to another origin must not carry the server's credentials along.
        const HeaderList sent = sameOrigin(source, asked) ? headers : neutralHeaders(headers);
        // The key comes from the URL asked for, not from the redirect's target, so a changing
        // target still finds the same entry.
        const QString key = urlCacheKey(url);
        QString file = co_await cache.file(source, key, sent);
        if (isPlaceholder(file, placeholderDigests))
            co_return std::nullopt;
        if (hasRejectedEnding(file, rejectedEndings)) {
            // The text answer is now cached under this key; without the removal the second attempt
            // would get it back instead of asking again. There is one retry, and its file has to
            // pass both checks anew.
            cache.remove(key);
            file = co_await cache.file(source, key, sent);
            if (hasRejectedEnding(file, rejectedEndings))
                co_return std::nullopt;
            if (isPlaceholder(file, placeholderDigests))
                co_return std::nullopt;
        }
        co_return file;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace velorin
