#include "player/downloads/download_names.h"

#include "base/app_paths.h"
#include "cache/file_names.h"
#include "settings/global_settings.h"

#include <QDir>
#include <QFileInfo>

namespace velorin {

namespace {

// Room kept in the 255-byte name for " (N)" and the suffix.
constexpr int kNumberRoom = 12;

QString joinTitleArtist(const QString& artists, const QString& title)
{
    if (artists.isEmpty() || title.isEmpty())
        return artists + title;
    return artists + QStringLiteral(" - ") + title;
}

} // namespace

QString defaultDownloadFolder()
{
    return QDir(AppPaths::supportFolder()).filePath(QStringLiteral("songs"));
}

QString currentDownloadFolder()
{
    const std::optional<QString>& chosen = GlobalSettings::instance().transform.lastDownloadPath;
    return chosen && !chosen->isEmpty() ? *chosen : defaultDownloadFolder();
}

QString downloadTitleOf(const SongRow& song)
{
    if (song.path && !song.path->isEmpty()) {
        const QString& path = *song.path;
        qsizetype separator = path.lastIndexOf(u'/');
        if (separator < 0)
            separator = path.lastIndexOf(u'\\');
        if (separator != 0) {
            // one string made, the title itself: a whole selection passes here
            const QStringView name = QStringView(path).mid(separator + 1);
            const qsizetype dot = name.indexOf(u'.');
            return (dot < 0 ? name : name.left(dot)).toString();
        }
    }
    return joinTitleArtist(song.artists.join(u'/'), song.title);
}

DownloadTask downloadTaskFromSong(const SongRow& song, AudioQuality quality, AudioFormat transcodeFormat,
                                  const QDateTime& now)
{
    DownloadTask task;
    task.id = song.rowKey;
    task.title = downloadTitleOf(song);
    task.quality = quality;
    task.suffix = enumName(transcodeFormat);
    if (quality == AudioQuality::origin && song.suffix && !song.suffix->isEmpty())
        task.suffix = *song.suffix;
    task.createTime = now;
    return task;
}

QString uniqueDownloadPath(const QString& folder, const QString& title, const QString& suffix)
{
    const QString cleanSuffix = cleanAudioSuffix(suffix, QStringLiteral("mp3"));
    const QString base = cleanFileNameComponent(title, 255 - kNumberRoom - int(cleanSuffix.size()));
    for (int i = 1; i < 100000; ++i) {
        const QString number = i == 1 ? QString() : QStringLiteral(" (%1)").arg(i);
        const QString path = pathInFolder(folder, base + number + u'.' + cleanSuffix);
        if (path.isEmpty())
            return {};
        if (!QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString partialDownloadPath(const QString& finalPath)
{
    return finalPath + QStringLiteral(".vl-part");
}

} // namespace velorin
