/*
 * Measures, trims and lists the folder of cached songs straight from the file system, with no
 * index kept between calls. Both trimming coroutines collect the files first and then delete from
 * that list, passing over what CacheWriter reports as active; a failed deletion throws and leaves
 * the remaining files in place. Neither of them awaits anything, so their scanning and deleting
 * runs on the calling thread without a break.
 */
#include "cache/audio_cache.h"

#include "database/cached_file_path.h"
#include "base/formatters.h"
#include "base/logging.h"
#include "cache/cache_writer.h"
#include "cache/file_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace velorin {
namespace {

QList<QFileInfo> filesUnder(const QString& folder)
{
    QList<QFileInfo> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.append(it.fileInfo());
    }
    return out;
}

// A file the proxy is writing now, or its marker.
bool isBeingWritten(const QString& path)
{
    if (CacheWriter::isActive(path))
        return true;
    // A marker counts as in use through its song file: for a.flac.caching the writer is asked
    // about a.flac.
    const QString marker = QStringLiteral(".caching");
    return path.endsWith(marker) && CacheWriter::isActive(path.chopped(marker.size()));
}

void removeOrThrow(const QString& path)
{
    QFile file(path);
    if (!file.remove())
        throw std::runtime_error(("failed to delete " + path + ": " + file.errorString()).toStdString());
}

} // namespace

QString audioCacheFolder()
{
    return audioCacheSongsFolder();
}

qint64 folderSize(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& f : filesUnder(folder))
        total += f.size();
    return total;
}

QCoro::Task<qint64> enforceAudioCacheLimit(int downloadLimitGb, QString folder)
{
    const qint64 limit = qint64(downloadLimitGb) << 30;
    if (folderSize(folder) < limit)
        co_return 0;
    logTrace(QStringLiteral("音频缓存大小超过限制 ") + QString::number(downloadLimitGb) +
             QStringLiteral(" G，开始删除最早的文件"));
    if (!QFileInfo(folder).isDir())
        co_return 0;
    QList<QFileInfo> files = filesUnder(folder);
    std::stable_sort(files.begin(), files.end(),
                     [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    // Freeing a third leaves room before the next trim: with a limit of 3, the target is 1 GiB.
    // The test comes after each deletion, so the file that crosses the target is deleted too.
    const double target = double(limit) / 3.0;
    qint64 freed = 0;
    for (const QFileInfo& f : files) {
        if (isBeingWritten(f.filePath()))
            continue;
        const qint64 size = f.size();
        removeOrThrow(f.filePath());
        freed += size;
        if (double(freed) >= target)
            break;
    }
    logTrace(QStringLiteral("删除了 ") + formatFileSize(freed, 2) + QStringLiteral(" 的音频缓存"));
    co_return freed;
}

QCoro::Task<> trimSongCache(QString folder)
{
    if (!QFileInfo(folder).isDir())
        co_return;
    const QList<QFileInfo> files = filesUnder(folder);
    // A song may have several files, so its age is that of its newest one: files from 10:00 and
    // 12:00 make it a 12:00 song, and the older file is kept along with the newer.
    QHash<QString, QDateTime> newest;
    for (const QFileInfo& f : files) {
        const QString id = songIdOfCacheFile(f.fileName());
        const QDateTime t = f.lastModified();
        auto it = newest.find(id);
        if (it == newest.end())
            newest.insert(id, t);
        else if (t > *it)
            *it = t;
    }
    // Returning here also guarantees that begin() + 5 below stays inside the list.
    if (newest.size() <= 5)
        co_return;
    QList<QString> ids = newest.keys();
    std::sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
        // Newest first, with equal times settled by id, so the choice does not depend on the
        // hash's order.
        return newest.value(a) != newest.value(b) ? newest.value(a) > newest.value(b) : a < b;
    });
    const QSet<QString> kept(ids.begin(), ids.begin() + 5);
    for (const QFileInfo& f : files) {
        if (!kept.contains(songIdOfCacheFile(f.fileName())) && !isBeingWritten(f.filePath()))
            removeOrThrow(f.filePath());
    }
}

QList<CachedSongFile> listCachedSongFiles(const QString& folder)
{
    QList<CachedSongFile> out;
    // Unlike filesUnder, this stays in the top folder and leaves hidden files out.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : entries) {
        const QString name = f.fileName();
        if (f.size() < 1 || name.endsWith(QLatin1String(".mime")) || name.endsWith(QLatin1String(".part")) ||
            name.endsWith(QLatin1String(".caching")) || name.endsWith(QLatin1String(".temp")))
            continue;
        if (QFileInfo::exists(cacheMarkerPath(f.filePath())) || CacheWriter::isActive(f.filePath()))
            continue;
        CachedSongFile entry;
        entry.path = f.filePath();
        entry.songId = songIdOfCacheFile(name);
        // 01.live.flac gives flac; a name without a dot gives an empty suffix.
        const qsizetype dot = name.lastIndexOf(u'.');
        entry.suffix = dot < 0 ? QString() : name.mid(dot + 1);
        entry.size = f.size();
        entry.modified = f.lastModified();
        out.append(entry);
    }
    return out;
}

} // namespace velorin
