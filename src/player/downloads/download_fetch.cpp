#include "player/downloads/download_fetch.h"

#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/steady_clock.h"
#include "database/cached_file_path.h"
#include "player/downloads/audio_reply_check.h"
#include "player/downloads/download_names.h"
#include "player/downloads/file_transfer.h"
#include "server/http/http_cancel_token.h"
#include "server/http/url_origin.h"

#include <QFile>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace velorin {

namespace {

constexpr int kMaxRedirects = 5;
// A body below this share of the song's known size is not the song.
constexpr double kLeastShareOfKnownSize = 0.9;
// ... and one below this share, and too short for a few seconds of sound, is not even a part of
// it; a longer audio body is the start of the song, sent by a transfer that ended early.
constexpr double kMostShareOfAnotherAnswer = 0.1;
constexpr qint64 kMostBytesOfAnotherAnswer = 64 * 1024;

// A transfer that fails: thrown inside this file only, answered as the fetch's result.
struct Failed {
    DownloadFailure failure;
};

[[noreturn]] void fail(DownloadFailureKind kind, QString detail = {})
{
    throw Failed{DownloadFailure{kind, std::move(detail)}};
}

// One exchange as the watch sees it: a connection that does not stand, or a server gone quiet,
// measured on the fetch's clock.
struct Watch {
    const SteadyClock& clock;
    DownloadTimeouts limits;
    FileTransfer& transfer;
    QTimer& ticks;
    std::chrono::milliseconds started{0};
    std::chrono::milliseconds lastAlive{0};
    quint64 activity = 0;
    DownloadFailureKind abortedAs = DownloadFailureKind::none;

    // Once given up, the clock (which may belong to whoever cancelled) is not read again.
    void abortAs(DownloadFailureKind kind)
    {
        if (abortedAs == DownloadFailureKind::none)
            abortedAs = kind;
        ticks.stop();
        transfer.cancel();
    }
    void look()
    {
        const auto now = clock.now();
        if (transfer.activity() != activity) {
            activity = transfer.activity();
            lastAlive = now;
        }
        if (!transfer.connected() && now - started >= std::chrono::milliseconds(limits.connectMs))
            abortAs(DownloadFailureKind::connectTimeout);
        else if (transfer.connected() && now - lastAlive >= std::chrono::milliseconds(limits.idleMs))
            abortAs(DownloadFailureKind::stalled);
    }
};

// The words of a refusal, when its body reads as text (a partial answer's audio says nothing).
QString refusalMessage(const FileTransferResult& answer)
{
    return readsAsText(answer.contentType, answer.held) ? serverMessageOf(answer.held) : QString();
}

// GET into `partial`; redirects by hand so the headers never go to another origin.
QCoro::Task<> streamBody(DownloadFetch& fetch, QUrl url, const QString& partial)
{
    DownloadTask& task = *fetch.task;
    const SteadyClock& clock = fetch.clock ? *fetch.clock : SteadyClock::system();
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        FileTransfer transfer({url, sameOrigin(url, fetch.url) ? fetch.headers : HeaderList{}, partial});
        QObject guard;
        QTimer ticks(&guard);
        ticks.setInterval(std::max(1, fetch.timeouts.watchIntervalMs));
        Watch watch{clock, fetch.timeouts, transfer, ticks};
        watch.started = watch.lastAlive = clock.now();
        if (fetch.cancelToken)
            QObject::connect(fetch.cancelToken, &HttpCancelToken::cancelled, &guard,
                             [&watch] { watch.abortAs(DownloadFailureKind::cancelled); });
        QObject::connect(&ticks, &QTimer::timeout, &guard, [&watch] { watch.look(); });
        QObject::connect(&transfer, &FileTransfer::progressed, &guard, [&] {
            task.downloadedBytes = transfer.written();
            if (transfer.announcedLength() > 0)
                task.totalBytes = transfer.announcedLength();
            if (fetch.onProgress)
                fetch.onProgress();
        });
        transfer.start();
        ticks.start();
        // a token gone with its owner counts as cancelled
        if (!fetch.cancelToken || fetch.cancelToken->isCancelled())
            watch.abortAs(DownloadFailureKind::cancelled);
        co_await transfer.ended();
        ticks.stop();
        const FileTransferResult& answer = transfer.result();
        const qint64 written = answer.written;
        switch (watch.abortedAs) {
        case DownloadFailureKind::none: break;
        case DownloadFailureKind::connectTimeout:
        case DownloadFailureKind::stalled:
            fail(watch.abortedAs, written > 0 ? DownloadFailure::bytesDetail(written, task.totalBytes) : QString());
        default: fail(watch.abortedAs);
        }
        if (answer.end == FileTransferResult::End::cancelled || (fetch.cancelToken && fetch.cancelToken->isCancelled()))
            fail(DownloadFailureKind::cancelled);
        if (answer.end == FileTransferResult::End::writeFailed)
            fail(DownloadFailureKind::storage, answer.error);
        const int status = answer.status;
        if (status >= 300 && status < 400 && answer.end != FileTransferResult::End::broken) {
            const QUrl next = answer.redirect;
            if (!next.isValid() || (next.scheme() != u"http" && next.scheme() != u"https")
                || (url.scheme() == u"https" && next.scheme() != u"https"))
                fail(DownloadFailureKind::other, QStringLiteral("refused redirect"));
            url = next;
            continue;
        }
        // a part of the song that nobody asked for is no song
        if (status == 206)
            fail(DownloadFailureKind::partialAnswer);
        if (status > 0 && status != 200) {
            const QString message = refusalMessage(answer);
            fail(DownloadFailureKind::httpStatus,
                 message.isEmpty() ? QString::number(status) : QString::number(status) + QStringLiteral(": ") + message);
        }
        if (answer.end == FileTransferResult::End::broken) {
            // A connection closed in the middle of the body is a cut song, not a finished one.
            if (written > 0 || status == 200) {
                logWarning(QStringLiteral("下载连接中断：") + maskSecrets(answer.error));
                fail(DownloadFailureKind::cut, DownloadFailure::bytesDetail(written, task.totalBytes));
            }
            fail(DownloadFailureKind::connection, maskSecrets(answer.error));
        }
        if (answer.textual.value_or(true))
            fail(DownloadFailureKind::notAudio, serverMessageOf(answer.held));
        if (answer.contentLength >= 0 && answer.contentLength != written)
            fail(DownloadFailureKind::cut, DownloadFailure::bytesDetail(written, answer.contentLength));
        if (fetch.expectedBytes > 0 && double(written) < double(fetch.expectedBytes) * kLeastShareOfKnownSize) {
            // a sliver of the song is some other answer; a good part of it, a cut transfer
            const bool sliver = written < kMostBytesOfAnotherAnswer
                && double(written) < double(fetch.expectedBytes) * kMostShareOfAnotherAnswer;
            fail(sliver ? DownloadFailureKind::notAudio : DownloadFailureKind::cut, DownloadFailure::bytesDetail(written, fetch.expectedBytes));
        }
        task.downloadedBytes = written;
        task.totalBytes = written;
        co_return;
    }
    fail(DownloadFailureKind::other, QStringLiteral("too many redirects"));
}

} // namespace

QCoro::Task<DownloadFailure> fetchDownload(DownloadFetch fetch)
{
    const QString partial = partialDownloadPath(fetch.finalPath);
    QUrl url = fetch.url;
    DownloadFailure failure;
    try {
        co_await streamBody(fetch, url, partial);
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
