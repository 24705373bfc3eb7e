#include "pages/downloads/download_task_texts.h"

#include "model/app_localizations.h"

namespace velorin {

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
    return {};
}

QString downloadStatusLine(const DownloadTask& row, const std::optional<DownloadTask>& progress)
{
    if (!progress || progress->id != row.id)
        return downloadStatusLabel(row.status);
    const DownloadTask& p = *progress;
    if (p.status == DownloadStatus::downloading && p.totalBytes == 0)
        return appLocalizations().pick(QStringLiteral("Server is transcoding..."), QStringLiteral("服务端转码中……"));
    if (p.totalBytes == -1 || p.status != DownloadStatus::downloading)
        return downloadStatusLabel(p.status);
    const double percent = double(p.downloadedBytes) / double(p.totalBytes) * 100.0;
    return downloadStatusLabel(p.status) + u' ' + QString::number(percent, 'f', 2) + u'%';
}

} // namespace velorin
