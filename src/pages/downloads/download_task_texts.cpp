/*
 * Builds the localized texts of a download row from its stored task, the latest progress snapshot
 * and the failure. downloadStatusLine picks the line and leans on the others: downloadStatusLabel
 * names the status, downloadFailureText gives the reason, and that one calls transferredBytesText
 * when the detail holds byte counts. Nothing is kept between calls. Each text is picked from the
 * localizations at the time of the call, so a shown line has to be asked for again after the
 * language changes.
 */
#include "pages/downloads/download_task_texts.h"

#include "base/formatters.h"
#include "model/app_localizations.h"

namespace velorin {

QString transferredBytesText(qint64 got, qint64 of)
{
    const AppLocalizations& t = appLocalizations();
    // Below 1024 bytes a size gets no decimals, from there on one: 512 is formatted with 0
    // decimals, 1536 with 1.
    const auto size = [](qint64 bytes) { return formatFileSize(bytes, bytes < 1024 ? 0 : 1); };
    const QString gotText = size(got);
    // A whole of zero or less means the size is not known, so only the received part is told.
    if (of <= 0)
        return t.pick(gotText + QStringLiteral(" received"), QStringLiteral("已收到 ") + gotText);
    const QString ofText = size(of);
    return t.pick(gotText + QStringLiteral(" of ") + ofText, QStringLiteral("已收到 ") + gotText + QStringLiteral("，共 ") + ofText);
}

QString downloadStatusLabel(DownloadStatus status)
{
    const AppLocalizations& t = appLocalizations();
    switch (status) {
    case DownloadStatus::pending: return t.pick(QStringLiteral("Pending"), QStringLiteral("待下载"));
    case DownloadStatus::downloading: return t.pick(QStringLiteral("Downloading"), QStringLiteral("正在下载"));
    case DownloadStatus::paused: return t.pick(QStringLiteral("Paused"), QStringLiteral("已暂停"));
    case DownloadStatus::failed: return t.pick(QStringLiteral("Failed"), QStringLiteral("失败"));
    case DownloadStatus::completed: return t.pick(QStringLiteral("Completed"), QStringLiteral("完成"));
    }
    // Reached only by a value none of the cases names; the row then shows an empty status.
    return {};
}

QString downloadFailureText(const DownloadFailure& failure)
{
    const AppLocalizations& t = appLocalizations();
    QString reason;
    // Kinds whose sentence already says everything clear this, so a stored detail is not appended
    // to them.
    bool withDetail = true;
    switch (failure.kind) {
    // The empty text has no reason to follow a colon, which is why downloadStatusLine asks
    // failed() before it adds one.
    case DownloadFailureKind::none: return {};
    case DownloadFailureKind::connectTimeout:
        reason = t.pick(QStringLiteral("Could not connect to the server"), QStringLiteral("无法连接到服务器"));
        withDetail = false;
        break;
    case DownloadFailureKind::stalled:
        reason = t.pick(QStringLiteral("The server stopped sending"), QStringLiteral("服务器停止了发送"));
        withDetail = false;
        break;
    case DownloadFailureKind::connection:
        reason = t.pick(QStringLiteral("The connection failed"), QStringLiteral("连接失败"));
        break;
    case DownloadFailureKind::cut:
        reason = t.pick(QStringLiteral("The transfer ended early"), QStringLiteral("传输提前结束"));
        break;
    case DownloadFailureKind::notAudio:
        reason = t.pick(QStringLiteral("The server sent no audio"), QStringLiteral("服务器返回的不是音频"));
        break;
    case DownloadFailureKind::httpStatus:
        reason = t.pick(QStringLiteral("The server refused"), QStringLiteral("服务器拒绝了请求"));
        break;
    case DownloadFailureKind::partialAnswer:
        reason = t.pick(QStringLiteral("The server sent only a part of the song"), QStringLiteral("服务器只发送了歌曲的一部分"));
        withDetail = false;
        break;
    case DownloadFailureKind::noServer:
        reason = t.pick(QStringLiteral("The song's server is no longer set up"), QStringLiteral("歌曲所在的服务器已不存在"));
        withDetail = false;
        break;
    case DownloadFailureKind::storage:
        reason = t.pick(QStringLiteral("Cannot write the file"), QStringLiteral("无法写入文件"));
        break;
    case DownloadFailureKind::cancelled:
        reason = t.pick(QStringLiteral("Stopped"), QStringLiteral("已停止"));
        withDetail = false;
        break;
    case DownloadFailureKind::other:
        reason = t.pick(QStringLiteral("Error"), QStringLiteral("出错"));
        break;
    }
    if (withDetail && !failure.detail.isEmpty()) {
        // only a transfer's own failures carry its counts; a refusal's words are the server's
        const bool counted = failure.kind == DownloadFailureKind::cut || failure.kind == DownloadFailureKind::notAudio;
        // When the detail does not yield a pair of counts, the stored words are shown as they are.
        const auto bytes = counted ? failure.bytes() : std::nullopt;
        reason += t.pick(QStringLiteral(": "), QStringLiteral("："))
            + (bytes ? transferredBytesText(bytes->first, bytes->second) : failure.detail);
    }
    return reason;
}

QString downloadStatusLine(const DownloadTask& row, const std::optional<DownloadTask>& progress,
                           const DownloadFailure& failure)
{
    // A snapshot counts only when its id is that of the row; one of another task leaves the row's
    // own status in place.
    const DownloadStatus shown = progress && progress->id == row.id ? progress->status : row.status;
    // A waiting retry has status pending, so without this branch it would read as a plain
    // "Pending" and hide that a try has failed.
    if (progress && progress->id == row.id && progress->retryWaiting && shown == DownloadStatus::pending) {
        const QString line = appLocalizations().pick(QStringLiteral("Failed, will try again"), QStringLiteral("失败，稍后重试"));
        if (!failure.failed())
            return line;
        return line + appLocalizations().pick(QStringLiteral(": "), QStringLiteral("：")) + downloadFailureText(failure);
    }
    // This comes before the snapshot branches because `shown` may be failed from the row or from
    // the snapshot, and both should give the reason.
    if (shown == DownloadStatus::failed && failure.failed())
        return downloadStatusLabel(shown) + appLocalizations().pick(QStringLiteral(": "), QStringLiteral("："))
            + downloadFailureText(failure);
    if (!progress || progress->id != row.id)
        return downloadStatusLabel(row.status);
    // From here on the snapshot exists and belongs to this row.
    const DownloadTask& p = *progress;
    // Only a transcoded download waits for the server to make its file; one at the original
    // quality waiting for its first answer is just downloading.
    if (p.status == DownloadStatus::downloading && p.totalBytes == 0 && p.quality != AudioQuality::origin)
        return appLocalizations().pick(QStringLiteral("Server is transcoding..."), QStringLiteral("服务端转码中……"));
    // A zero total has to leave before the percentage below, where it would be the divisor.
    if (p.status == DownloadStatus::downloading && p.totalBytes == 0)
        return downloadStatusLabel(p.status);
    // A total of -1 gives no share to compute, and a snapshot that is paused, completed or
    // otherwise not downloading shows its label alone.
    if (p.totalBytes == -1 || p.status != DownloadStatus::downloading)
        return downloadStatusLabel(p.status);
    // The casts keep the fraction, which integer division would drop: 262144 of 1048576 bytes is
    // 0.25, shown as "25.00%".
    const double percent = double(p.downloadedBytes) / double(p.totalBytes) * 100.0;
    return downloadStatusLabel(p.status) + u' ' + QString::number(percent, 'f', 2) + u'%';
}

} // namespace velorin
