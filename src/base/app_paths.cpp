/*
 * Locates the program's folders and tests whether a path lies within a folder. Each folder
 * function first asks overridden for a sub-folder of the root set by setRootOverride, and takes
 * the platform's location when that comes back empty. The root is shared between threads, so
 * g_mutex guards its reads and writes.
 */
#include "base/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace velorin::AppPaths {
namespace {

QMutex g_mutex;
QString g_root;

QString overridden(const char* name)
{
    QMutexLocker lock(&g_mutex);
    return g_root.isEmpty() ? QString() : QDir(g_root).filePath(QString::fromLatin1(name));
}

// Canonical form of a path that may not exist yet: the canonical existing parent plus the rest.
QString canonicalish(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)));
    QStringList rest;
    // Climbs to the nearest existing ancestor, keeping the dropped names in order: for /a/b/c
    // where only /a exists, rest ends as b, c.
    while (!info.exists() && !info.isRoot()) {
        rest.prepend(info.fileName());
        const QString parent = info.path();
        if (parent == info.filePath())
            break;
        info = QFileInfo(parent);
    }
    // Resolves symbolic links in the existing part, so two routes to one folder compare alike.
    QString base = info.canonicalFilePath();
    if (base.isEmpty())
        base = info.absoluteFilePath();
    for (const QString& part : rest)
        base = QDir(base).filePath(part);
    return QDir::cleanPath(base);
}

} // namespace

QString supportFolder()
{
    const QString o = overridden("support");
    return o.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : o;
}

QString temporaryFolder()
{
    const QString o = overridden("temp");
    return o.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) : o;
}

QString downloadsFolder()
{
    const QString o = overridden("downloads");
    return o.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) : o;
}

void setRootOverride(const QString& root)
{
    QMutexLocker lock(&g_mutex);
    g_root = root;
}

bool isInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString p = canonicalish(path);
    const QString f = canonicalish(folder);
    // The added slash keeps /data/music2 from counting as inside /data/music; the folder itself is
    // not inside either.
    return p.startsWith(f + QLatin1Char('/')) && p.size() > f.size() + 1;
}

} // namespace velorin::AppPaths
