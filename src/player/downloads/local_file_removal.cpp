/*
 * Resolves a file and the given folders to canonical paths, deletes the file only if one folder
 * holds it, and tells the outcome as a FileRemoval.
 */
#include "player/downloads/local_file_removal.h"

#include "base/logging.h"
#include "database/cached_file_path.h"
#include "player/downloads/download_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velorin {

QStringList ownAudioFolders()
{
    QStringList folders{audioCacheSongsFolder(), defaultDownloadFolder()};
    const QString chosen = currentDownloadFolder();
    // With the default folder chosen, the list keeps two entries instead of three.
    if (!folders.contains(chosen))
        folders.append(chosen);
    return folders;
}

FileRemoval removeOwnedFile(const QString& path, const QStringList& folders)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return FileRemoval::missing;
    const QString real = file.canonicalFilePath();
    bool inside = false;
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps /a/songs2/x from matching /a/songs. A folder that does not exist
        // has an empty canonical path; without the first test its root would become "/", the start
        // of any absolute Unix path.
        if (!root.isEmpty() && real.startsWith(root + u'/')) {
            inside = true;
            break;
        }
    }
    if (!inside || !QFileInfo(real).isFile()) {
        logWarning(QStringLiteral("不在程序目录内，未删除: ") + path);
        return FileRemoval::refused;
    }
    if (!QFile::remove(real)) {
        logError(QStringLiteral("删除文件失败: ") + path);
        return FileRemoval::failed;
    }
    return FileRemoval::removed;
}

} // namespace velorin
