/*
 * Start-up's folder work, in two coroutines. createCacheFolders settles the temporary and support
 * paths, stores them in the shared AppGlobals and creates the folders on disk; an empty path or a
 * folder that can't be made ends it with a runtime_error. tidyStoredFiles then trims, repairs and
 * measures what is stored.
 */
#include "app/startup/cache_folders.h"

#include "app/startup/app_globals.h"
#include "base/app_paths.h"
#include "base/logging.h"
#include "cache/audio_cache.h"
#include "cache/storage_usage_monitor.h"
#include "database/local_song_store.h"
#include "settings/global_settings.h"

#include <QDir>

#include <stdexcept>

namespace velorin {

namespace {

void makeIfMissing(const QString& path)
{
    // mkdir makes one level and fails on a folder that is already there, hence the test first; a
    // missing parent ends in the throw.
    QDir dir(path);
    if (!dir.exists() && !QDir().mkdir(path))
        throw std::runtime_error("Unable to create folder " + path.toStdString());
}

void makePath(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("Unable to create folder " + path.toStdString());
}

} // namespace

void createTempCacheFolders(const QString& tempFolder)
{
    const QString caches = QDir(tempFolder).filePath(QStringLiteral("vl_caches"));
    makeIfMissing(caches);
    makeIfMissing(QDir(caches).filePath(QStringLiteral("songs")));
    makeIfMissing(QDir(caches).filePath(QStringLiteral("assets")));
}

QCoro::Task<> createCacheFolders()
{
    AppGlobals& g = appGlobals();
    const QString temp = AppPaths::temporaryFolder();
    if (temp.isEmpty())
        throw std::runtime_error("Unable to get temporary directory");
    // The temporary folder itself may not exist on a fresh profile; its sub-folders make no parents.
    makePath(temp);
    g.tempFolder = temp;
    logTrace(QStringLiteral("缓存文件保存路径: ") + g.tempFolder);

    const QString support = AppPaths::supportFolder();
    if (support.isEmpty())
        throw std::runtime_error("Unable to get application support directory");
    g.defaultDownloadFolder = QDir(support).filePath(QStringLiteral("songs"));
    g.backgroundFolder = QDir(support).filePath(QStringLiteral("vl_caches/bg"));
    makePath(g.defaultDownloadFolder);
    // mkpath makes the missing parents too, here vl_caches above bg, and succeeds on a folder that
    // already exists.
    makePath(g.backgroundFolder);
    logTrace(QStringLiteral("音乐文件保存路径: ") + g.defaultDownloadFolder);

    createTempCacheFolders(g.tempFolder);
    co_return;
}

QCoro::Task<> tidyStoredFiles()
{
    // Awaited in turn, so the measurement at the end comes after the trimming and the repair; an
    // exception in one step skips those after it.
    co_await enforceAudioCacheLimit(GlobalSettings::instance().transform.downloadLimit);
    co_await repairLocalSongPaths();
    // the first measurement; it repeats every 300 s from here
    co_await StorageUsageMonitor::instance().computeStorageUsage();
}

} // namespace velorin
