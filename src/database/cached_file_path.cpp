/*
 * Turns stored song paths and final download names into the paths to use on disk.
 */
#include "database/cached_file_path.h"

#include "base/app_paths.h"

#include <QDir>

namespace velorin {

QString audioCacheSongsFolder()
{
    return QDir(AppPaths::temporaryFolder()).filePath(QStringLiteral("vl_caches/songs"));
}

QString resolveCachedFilePath(const QString& storedPath)
{
    // Joined to the folder, an empty path would name the folder itself.
    if (storedPath.isEmpty() || QDir::isAbsolutePath(storedPath))
        return storedPath;
    return QDir(audioCacheSongsFolder()).filePath(storedPath);
}

QString partialDownloadPath(const QString& finalPath)
{
    return finalPath + QStringLiteral(".vl-part");
}

} // namespace velorin
