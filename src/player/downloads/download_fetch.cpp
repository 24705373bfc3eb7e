#include "player/downloads/download_fetch.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/steady_clock.h"
#include "database/cached_file_path.h"
#include "player/downloads/audio_reply_check.h"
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
// What is kept of an answer that is not the song: enough for any server's error message.
constexpr qsizetype kMessageBytes = 64 * 1024;
// A body below this share of the song's known size is not the song.
constexpr double kLeastShareOfKnownSize = 0.9;
// ... and one below this share is not even a part of it.
constexpr double kMostShareOfAnotherAnswer = 0.1;

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// A transfer that fails: thrown inside this file only, answered as the fetch's result.
struct Failed {
    DownloadFailure failure;
};

[[noreturn]] void fail(DownloadFailureKind kind, QString detail = {})
{
    throw Failed{DownloadFailure{kind, std::move(detail)}};
}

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
        fail(DownloadFailureKind::other, QStringLiteral("content-length has several values"));
    bool ok = false;
    const qint64 length = values.first().trimmed().toLongLong(&ok);
    if (!ok)
        fail(DownloadFailureKind::other, QStringLiteral("content-length is not a number"));
    return length;
}

QCoro::Task<> pause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

DownloadFailure failureOfHttpError(const HttpError& e)
{
    switch (e.kind()) {
    case HttpErrorKind::connectTimeout: return {DownloadFailureKind::connectTimeout, {}};
    case HttpErrorKind::timeout: return {DownloadFailureKind::stalled, {}};
    case HttpErrorKind::cancelled: return {DownloadFailureKind::cancelled, {}};
    case HttpErrorKind::badResponse:
        if (e.status() > 0)
            return {DownloadFailureKind::httpStatus, QString::number(e.status())};
        return {DownloadFailureKind::other, maskSecrets(e.message())};
    case HttpErrorKind::connectionError:
    case HttpErrorKind::badCertificate: return {DownloadFailureKind::connection, maskSecrets(e.message())};
    default: return {DownloadFailureKind::other, maskSecrets(e.message())};
    }
}

// Redirects followed by the client are taken as the task's URL; the size once it is known.
QCoro::Task<> probeSize(DownloadFetch& fetch, QUrl& url)
{
    DownloadTask& task = *fetch.task;
    for (int probe = 0; probe < fetch.maxProbes; ++probe) {
        if (!fetch.cancelToken || fetch.cancelToken->isCancelled())
            fail(DownloadFailureKind::cancelled);
        HttpRequestOptions head;
        head.method = "HEAD";
        head.url = url;
        head.headers = sameOrigin(url, fetch.url) ? fetch.headers : HeaderList{};
        head.responseType = ResponseType::bytes;
        head.cancelToken = fetch.cancelToken;
        head.connectTimeoutMs = fetch.timeouts.connectMs;
        head.idleTimeoutMs = fetch.timeouts.idleMs;
        HttpResponse answer;
        try {
            answer = co_await downloadHttpClient().send(head);
        } catch (const HttpError& e) {
            throw Failed{failureOfHttpError(e)};
        }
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

// One exchange as the handlers see it; shared with them, which may outlive a turn of the loop.
struct Transfer {
    const SteadyClock& clock;
    DownloadTimeouts limits;
    QPointer<QNetworkReply> reply;
    std::chrono::milliseconds started{0};
    std::chrono::milliseconds lastAlive{0};
    bool connected = false;
    DownloadFailureKind abortedAs = DownloadFailureKind::none;

    void alive()
    {
        connected = true;
        lastAlive = clock.now();
    }
    void abortAs(DownloadFailureKind kind)
    {
        if (abortedAs == DownloadFailureKind::none)
            abortedAs = kind;
        if (reply)
            reply->abort();
    }
    // The watch's look at the clock: a connection that does not stand, or a server gone quiet.
    void look()
    {
        const auto now = clock.now();
        if (!connected && now - started >= std::chrono::milliseconds(limits.connectMs))
            abortAs(DownloadFailureKind::connectTimeout);
        else if (connected && now - lastAlive >= std::chrono::milliseconds(limits.idleMs))
            abortAs(DownloadFailureKind::stalled);
    }
};

QString bytesOf(qint64 got, qint64 of)
{
    return QStringLiteral("%1 / %2").arg(got).arg(of);
}

// GET into `file`; redirects by hand so the headers never go to another origin.
QCoro::Task<> streamBody(DownloadFetch& fetch, QUrl url, QFile& file)
{
    DownloadTask& task = *fetch.task;
    QNetworkAccessManager* network = downloadHttpClient().network();
    QByteArray buffer(kReadBufferBytes, Qt::Uninitialized);
    const SteadyClock& clock = fetch.clock ? *fetch.clock : SteadyClock::system();
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (sameOrigin(url, fetch.url)) {
            for (const auto& header : fetch.headers)
                request.setRawHeader(header.first, header.second);
        }
        ReplyPtr reply(network->get(request));
        auto transfer = std::make_shared<Transfer>(Transfer{clock, fetch.timeouts, reply.get()});
        transfer->started = clock.now();
        QObject guard;
        if (fetch.cancelToken)
            QObject::connect(fetch.cancelToken, &HttpCancelToken::cancelled, &guard,
                             [transfer] { transfer->abortAs(DownloadFailureKind::cancelled); });
        if (!fetch.cancelToken || fetch.cancelToken->isCancelled())
            transfer->abortAs(DownloadFailureKind::cancelled);
        QTimer watch(&guard);
        watch.setInterval(std::max(1, fetch.timeouts.watchIntervalMs));
        QObject::connect(&watch, &QTimer::timeout, &guard, [transfer] { transfer->look(); });
        watch.start();
        QObject::connect(reply.get(), &QNetworkReply::socketStartedConnecting, &guard,
                         [transfer] { transfer->started = transfer->clock.now(); });
        for (auto signal : {&QNetworkReply::requestSent, &QNetworkReply::encrypted, &QNetworkReply::metaDataChanged})
            QObject::connect(reply.get(), signal, &guard, [transfer] { transfer->alive(); });

        bool writeFailed = false;
        qint64 written = 0;
        // Until its first bytes tell, the body may be the server's message rather than the song.
        std::optional<bool> textual;
        QByteArray held;
        auto keep = [&](const char* data, qint64 size) {
            if (file.write(data, size) != size) {
                writeFailed = true;
                transfer->abortAs(DownloadFailureKind::storage);
                return;
            }
            written += size;
        };
        auto drain = [&] {
            if (!reply->isOpen())
                return;
            if (reply->bytesAvailable() > 0)
                transfer->alive();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200) {
                // a refusal's words, for its message
                held += reply->read(std::max<qint64>(0, kMessageBytes - held.size()));
                reply->readAll();
                return;
            }
            if (!textual && isNonAudioContentType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()))
                textual = true;
            while (!writeFailed) {
                const qint64 read = reply->read(buffer.data(), buffer.size());
                if (read <= 0)
                    return;
                if (textual == std::optional<bool>(false)) {
                    keep(buffer.constData(), read);
                    continue;
                }
                if (!textual) {
                    // blanks before the first telling byte are few: they wait in `held`
                    held.append(buffer.constData(), qsizetype(read));
                    textual = startsLikeTextDocument(held);
                    if (textual == std::optional<bool>(false)) {
                        keep(held.constData(), held.size());
                        held.clear();
                        continue;
                    }
                } else {
                    held.append(buffer.constData(), qsizetype(std::min<qint64>(read, kMessageBytes - held.size())));
                }
                if (held.size() >= kMessageBytes) {
                    transfer->abortAs(DownloadFailureKind::notAudio);
                    return;
                }
            }
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &guard, drain);
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &guard, [&](qint64, qint64 total) {
            task.downloadedBytes = written;
            if (total > 0)
                task.totalBytes = total;
            if (fetch.onProgress)
                fetch.onProgress();
        });
        if (!reply->isFinished())
            co_await reply.get();
        watch.stop();
        drain();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        switch (transfer->abortedAs) {
        case DownloadFailureKind::none: break;
        case DownloadFailureKind::storage:
            fail(DownloadFailureKind::storage, file.fileName() + QStringLiteral(": ") + file.errorString());
        case DownloadFailureKind::notAudio: fail(DownloadFailureKind::notAudio, serverMessageOf(held));
        case DownloadFailureKind::connectTimeout:
        case DownloadFailureKind::stalled:
            fail(transfer->abortedAs, written > 0 ? bytesOf(written, task.totalBytes) : QString());
        default: fail(transfer->abortedAs);
        }
        if (fetch.cancelToken && fetch.cancelToken->isCancelled())
            fail(DownloadFailureKind::cancelled);
        if (status >= 300 && status < 400) {
            const QUrl next = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (!next.isValid() || (url.scheme() == u"https" && next.scheme() != u"https"))
                fail(DownloadFailureKind::other, QStringLiteral("refused redirect"));
            url = next;
            continue;
        }
        if (status > 0 && status != 200) {
            const QString message = serverMessageOf(held);
            fail(DownloadFailureKind::httpStatus,
                 message.isEmpty() ? QString::number(status) : QString::number(status) + QStringLiteral(": ") + message);
        }
        if (reply->error() != QNetworkReply::NoError) {
            // A connection closed in the middle of the body is a cut song, not a finished one.
            if (written > 0 || status == 200) {
                logWarning(QStringLiteral("下载连接中断：") + maskSecrets(reply->errorString()));
                fail(DownloadFailureKind::cut, bytesOf(written, task.totalBytes));
            }
            fail(DownloadFailureKind::connection, maskSecrets(reply->errorString()));
        }
        if (textual.value_or(true))
            fail(DownloadFailureKind::notAudio, serverMessageOf(held));
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() != written)
            fail(DownloadFailureKind::cut, bytesOf(written, announced.toLongLong()));
        if (fetch.expectedBytes > 0 && double(written) < double(fetch.expectedBytes) * kLeastShareOfKnownSize) {
            // a sliver of the song is some other answer; a good part of it, a cut transfer
            const bool sliver = double(written) < double(fetch.expectedBytes) * kMostShareOfAnotherAnswer;
            fail(sliver ? DownloadFailureKind::notAudio : DownloadFailureKind::cut, bytesOf(written, fetch.expectedBytes));
        }
        task.downloadedBytes = written;
        task.totalBytes = written;
        co_return;
    }
    fail(DownloadFailureKind::other, QStringLiteral("too many redirects"));
}

} // namespace

HttpClient& downloadHttpClient()
{
    static HttpClient* client = new HttpClient(HttpClientOptions{});
    return *client;
}

QCoro::Task<DownloadFailure> fetchDownload(DownloadFetch fetch)
{
    const QString partial = partialDownloadPath(fetch.finalPath);
    QUrl url = fetch.url;
    DownloadFailure failure;
    try {
        if (fetch.probeFirst)
            co_await probeSize(fetch, url);
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(DownloadFailureKind::storage, partial + QStringLiteral(": ") + file.errorString());
        try {
            co_await streamBody(fetch, url, file);
            if (!file.flush())
                fail(DownloadFailureKind::storage, partial + QStringLiteral(": ") + file.errorString());
        } catch (const Failed& f) {
            failure = f.failure;
        } catch (const std::exception& e) {
            failure = {DownloadFailureKind::other, maskSecrets(QString::fromUtf8(e.what()))};
        }
        file.close();
    } catch (const Failed& f) {
        failure = f.failure;
    } catch (const std::exception& e) {
        failure = {DownloadFailureKind::other, maskSecrets(QString::fromUtf8(e.what()))};
    }
    if (failure.failed()) {
        QFile::remove(partial);
        logError(QStringLiteral("下载歌曲失败：") + failure.logText());
    }
    co_return failure;
}

bool moveDownloadIntoPlace(const QString& finalPath)
{
    QFile partial(partialDownloadPath(finalPath));
    if (partial.rename(finalPath))
        return true;
    logError(QStringLiteral("下载歌曲失败：无法重命名为 ") + finalPath + QStringLiteral("：") + partial.errorString());
    return false;
}

} // namespace velorin
