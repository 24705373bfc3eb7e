/*
 * Adds up file sizes on disk and empties cache folders. Both jobs walk directory trees inside
 * onWorker and hand their result back through a coroutine, while storageSharesOf only turns a
 * finished StorageUsage into percentages. Measuring skips links and downloads; cleaning asks
 * CacheWriter about a file just before removing it. Nothing is remembered between calls, so sizes
 * measured before a cleaning are stale after it.
 */
#include "cache/storage_usage.h"

#include "base/formatters.h"
#include "base/logging.h"
#include "base/worker_task.h"
#include "cache/cache_writer.h"
#include "cache/file_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velorin {

namespace {

bool startsWithFolder(const QString& path, const QString& folder)
{
    // The slash keeps siblings out: for /a/songs, /a/songs/x matches but /a/songs2/x does not.
    // Both paths must be absolute and cleaned alike.
    return path == folder || path.startsWith(folder + u'/');
}

// A missing folder yields no entries and so 0; without `keep`, no regular file is filtered out.
qint64 filesUnder(const QString& folder, const std::function<bool(const QString&)>& keep = {})
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // QDir::Files also lists links to files, and size() would report the target's bytes.
        if (info.isSymLink() || !info.isFile())
            continue;
        if (keep && !keep(info.absoluteFilePath()))
            continue;
        total += info.size();
    }
    return total;
}

// A file a proxy writer holds, or one of its side files.
bool heldByWriter(const QString& path)
{
    if (CacheWriter::isActive(path))
        return true;
    for (const QString& side : {QStringLiteral(".caching"), QStringLiteral(".temp")}) {
        // Cutting the suffix gives the main file: a.mp3.temp is held while a.mp3 is active.
        if (path.endsWith(side) && CacheWriter::isActive(path.chopped(side.size())))
            return true;
    }
    return false;
}

} // namespace

QString StorageUsage::formatSongsSize() const { return formatFileSize(songs, 2); }
QString StorageUsage::formatMetadataSize() const { return formatFileSize(metadata, 2); }
QString StorageUsage::formatOtherSize() const { return formatFileSize(other, 2); }

StorageShares storageSharesOf(const StorageUsage& usage)
{
    const qint64 songs = std::max<qint64>(0, usage.songs);
    const qint64 metadata = std::max<qint64>(0, usage.metadata);
    const qint64 total = songs + metadata + std::max<qint64>(0, usage.other);
    if (total <= 0)
        return {};
    // Adding total - 1 before dividing rounds up, so a tiny part still shows 1. Sizes 1, 2 and 0
    // give 34 and 67, and the clamp below turns the remaining -1 into 0.
    const auto roundedUp = [total](qint64 part) { return int((part * 100 + total - 1) / total); };
    const int songsShare = roundedUp(songs);
    const int metadataShare = roundedUp(metadata);
    return {songsShare, metadataShare, std::max(0, 100 - songsShare - metadataShare)};
}

QCoro::Task<StorageUsage> measureStorageUsage(QString temporaryFolder, QString supportFolder, QString downloadFolder)
{
    co_return co_await onWorker([temporaryFolder, supportFolder, downloadFolder] {
        StorageUsage usage;
        const QString caches = QDir(temporaryFolder).filePath(QStringLiteral("vl_caches"));
        usage.songs = filesUnder(QDir(caches).filePath(QStringLiteral("songs")));
        usage.metadata = filesUnder(QDir(caches).filePath(QStringLiteral("assets")));
        // Made absolute and clean because the paths it is compared with are too.
        const QString downloads = QDir::cleanPath(QDir(downloadFolder).absolutePath());
        usage.other = filesUnder(supportFolder, [&downloads](const QString& path) {
            return !startsWithFolder(QDir::cleanPath(path), downloads);
        });
        return usage;
    });
}

QCoro::Task<int> cleanCacheFolders(QString temporaryFolder, QStringList names, QString sparedSongId)
{
    co_return co_await onWorker([temporaryFolder, names, sparedSongId] {
        int deleted = 0;
        for (const QString& name : names) {
            const QString folder = QDir(temporaryFolder).filePath(QStringLiteral("vl_caches/") + name);
            // Names after a missing folder are not visited, so their order matters.
            if (!QFileInfo(folder).isDir())
                break;
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                const QString path = QDir::cleanPath(info.absoluteFilePath());
                // An empty spared id switches the song check off, so it cannot match a name that
                // yields no id.
                if (!info.isFile() || heldByWriter(path)
                    || (!sparedSongId.isEmpty() && songIdOfCacheFile(info.fileName()) == sparedSongId))
                    continue;
                QFile file(path);
                if (file.remove())
                    ++deleted;
                else
                    logError(QStringLiteral("删除文件失败: ") + file.errorString());
            }
        }
        return deleted;
    });
}

} // namespace velorin
