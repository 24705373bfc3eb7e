/*
 * Writes a playlist as m3u text in the form that readM3uText reads back. The whole text is built
 * in memory first, then encoded and written in one go.
 */
#include "app/playlist_files/m3u_writer.h"

#include "base/logging.h"

#include <QFile>

namespace velorin {

QString m3uText(const QString& playlistName, const QList<SongRow>& songs)
{
    QStringList lines{QStringLiteral("#EXTM3U"), QStringLiteral("#PLAYLIST:") + playlistName};
    for (const SongRow& song : songs) {
        lines << QStringLiteral("#EXTINF:") + QString::number(song.duration) + QLatin1Char(',')
                     + song.artists.join(QLatin1Char('/')) + QStringLiteral(" - ") + song.title;
        // A song without a path leaves its "#EXTINF" line alone, which readM3uText takes as an
        // entry without a path.
        if (song.path)
            lines << *song.path;
    }
    return lines.join(QLatin1Char('\n'));
}

bool writeM3uFile(const QString& playlistName, const QString& path, const QList<SongRow>& songs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError(QStringLiteral("导出歌单失败：") + file.errorString());
        return false;
    }
    const QByteArray bytes = m3uText(playlistName, songs).toUtf8();
    // write() may only fill a buffer, so a full disk can show first at flush(); success is logged
    // after both.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        logError(QStringLiteral("导出歌单失败：") + file.errorString());
        return false;
    }
    file.close();
    logInfo(QStringLiteral("歌单已导出到：") + path);
    return true;
}

} // namespace velorin
