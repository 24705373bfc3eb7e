#include "player/downloads/download_fetch.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "player/downloads/download_names.h"
#include "server/http/http_cancel_token.h"
#include "server/http/http_client.h"
#include "server/http/http_error.h"
#include "server/http/http_request_options.h"
#include "server/http/http_response.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace velorin {

namespace {

constexpr int kMaxRedirects = 5;
constexpr qsizetype kReadBufferBytes = 256 * 1024;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(a.scheme() == u"https" ? 443 : 80)
        == b.port(b.scheme() == u"https" ? 443 : 80);
}

// "content-length" of a HEAD answer: -1 when missing; several values are an error.
qint64 contentLengthOf(const HttpResponse& response)
{
    QList<QByteArray> values;
    for (const auto& header : response.headers) {
        if (header.first.compare("content-length", Qt::CaseInsensitive) == 0)
            values.append(header.second);
    }
    if (values.isEmpty())
        return -1;
    if (values.size() > 1 || values.first().contains(','))
        throw std::runtime_error("content-length has several values");
    bool ok = false;
    const qint64 length = values.first().trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error("content-length is not a number");
    return length;
}

QCoro::Task<> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Redirects followed by the client are taken as the task's URL; the size once it is known.
QCoro::Task<> probeSize(DownloadFetch& fetch, QUrl& url)
{
    DownloadTask& task = *fetch.task;
    for (int probe = 0; probe < fetch.maxProbes; ++probe) {
        if (!fetch.cancelToken || fetch.cancelToken->isCancelled())
            throw HttpError(HttpErrorKind::cancelled, QStringLiteral("cancelled"), {});
        HttpRequestOptions head;
        head.method = "HEAD";
        head.url = url;
        head.headers = sameOrigin(url, fetch.url) ? fetch.headers : HeaderList{};
        head.responseType = ResponseType::bytes;
        head.cancelToken = fetch.cancelToken;
        const HttpResponse answer = co_await downloadHttpClient().send(head);
        if (answer.status == 200 && !answer.redirects.isEmpty() && answer.redirects.last().scheme().startsWith(u"http")) {
            logInfo(QStringLiteral("重定向资源：") + maskUrl(answer.redirects.last()));
            url = answer.redirects.last();
        }
        const qint64 length = contentLengthOf(answer);
        if (length > 0) {
            task.totalBytes = length;
            co_return;
        }
        if (length == -1 && url.toString().contains(u"format=raw")) {
            logError(QStringLiteral("「") + task.title + QStringLiteral("」资源准备失败"));
            co_return;
        }
        co_await pause(fetch.probeIntervalMs);
        if (fetch.onProgress)
            fetch.onProgress();
    }
}

// GET into `file`; redirects by hand so the headers never go to another origin.
QCoro::Task<> streamBody(DownloadFetch& fetch, QUrl url, QFile& file)
{
    DownloadTask& task = *fetch.task;
    QNetworkAccessManager* network = downloadHttpClient().network();
    QByteArray buffer(kReadBufferBytes, Qt::Uninitialized);
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (sameOrigin(url, fetch.url)) {
            for (const auto& header : fetch.headers)
                request.setRawHeader(header.first, header.second);
        }
        ReplyPtr reply(network->get(request));
        QObject guard;
        if (fetch.cancelToken)
            QObject::connect(fetch.cancelToken, &HttpCancelToken::cancelled, &guard, [r = reply.get()] { r->abort(); });
        if (!fetch.cancelToken || fetch.cancelToken->isCancelled())
            reply->abort();
        bool writeFailed = false;
        qint64 written = 0;
        auto drain = [&] {
            if (!reply->isOpen())
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200) {
                reply->readAll();
                return;
            }
            // one buffer for the whole body: a fresh block per piece costs more than the transfer
            while (!writeFailed) {
                const qint64 read = reply->read(buffer.data(), buffer.size());
                if (read <= 0)
                    return;
                if (file.write(buffer.constData(), read) != read) {
                    writeFailed = true;
                    reply->abort();
                    return;
                }
                written += read;
            }
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &guard, drain);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &guard, [&](qint64 received, qint64 total) {
            task.downloadedBytes = received;
            if (total > 0)
                task.totalBytes = total;
            if (fetch.onProgress)
                fetch.onProgress();
        });
        co_await reply.get();
        drain();
        if (writeFailed)
            throw std::runtime_error("cannot write " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
        if (fetch.cancelToken && fetch.cancelToken->isCancelled())
            throw HttpError(HttpErrorKind::cancelled, QStringLiteral("cancelled"), {});
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl next = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (!next.isValid() || (url.scheme() == u"https" && next.scheme() != u"https"))
                throw std::runtime_error("refused redirect");
            url = next;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error(maskSecrets(reply->errorString()).toStdString());
        if (status != 200)
            throw std::runtime_error("HTTP status " + std::to_string(status));
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != written)
            throw std::runtime_error("the answer ended after " + std::to_string(written) + " of "
                                     + std::to_string(announced.toLongLong()) + " bytes");
        task.downloadedBytes = written;
        task.totalBytes = written;
        co_return;
    }
    throw std::runtime_error("too many redirects");
}

} // namespace

HttpClient& downloadHttpClient()
{
    static HttpClient* client = new HttpClient(HttpClientOptions{});
    return *client;
}

QCoro::Task<bool> fetchDownload(DownloadFetch fetch)
{
    const QString partial = partialDownloadPath(fetch.finalPath);
    QUrl url = fetch.url;
    try {
        if (fetch.probeFirst)
            co_await probeSize(fetch, url);
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot open " + partial.toStdString() + ": " + file.errorString().toStdString());
        std::exception_ptr failure;
        try {
            co_await streamBody(fetch, url, file);
            if (!file.flush())
                throw std::runtime_error("cannot write " + partial.toStdString());
        } catch (...) {
            failure = std::current_exception();
        }
        file.close();
        if (failure) {
            QFile::remove(partial);
            std::rethrow_exception(failure);
        }
        if (!QFile::rename(partial, fetch.finalPath)) {
            QFile::remove(partial);
            throw std::runtime_error("cannot rename to " + fetch.finalPath.toStdString());
        }
        co_return true;
    } catch (const HttpError& e) {
        logError(QStringLiteral("下载歌曲失败：") + e.message());
    } catch (const std::exception& e) {
        logError(QStringLiteral("下载歌曲失败：") + maskSecrets(QString::fromUtf8(e.what())));
    }
    co_return false;
}

} // namespace velorin
