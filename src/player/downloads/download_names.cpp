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

qsizetype lastOf(QStringView text, char c) { return text.lastIndexOf(QLatin1Char(c)); }
qsizetype firstOf(QStringView text, char c) { return text.indexOf(QLatin1Char(c)); }
qsizetype lastOf(std::string_view text, char c) { return text.rfind(c) == std::string_view::npos ? -1 : qsizetype(text.rfind(c)); }
qsizetype firstOf(std::string_view text, char c) { return text.find(c) == std::string_view::npos ? -1 : qsizetype(text.find(c)); }

// The separators are ASCII, so the rule reads UTF-8 bytes as it reads UTF-16.
template <class View>
std::optional<View> fileTitleIn(View path)
{
    if (path.empty())
        return std::nullopt;
    qsizetype separator = lastOf(path, '/');
    if (separator < 0)
        separator = lastOf(path, '\\');
    if (separator == 0)
        return std::nullopt;
    const View name(path.data() + separator + 1, qsizetype(path.size()) - separator - 1);
    const qsizetype dot = firstOf(name, '.');
    return dot < 0 ? name : View(name.data(), dot);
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

std::optional<QStringView> fileTitleOfPath(QStringView path) { return fileTitleIn(path); }

std::optional<std::string_view> fileTitleOfPath(std::string_view utf8Path) { return fileTitleIn(utf8Path); }

QString artistTitleName(const QStringList& artists, const QString& title)
{
    const QString joined = artists.join(u'/');
    if (joined.isEmpty() || title.isEmpty())
        return joined + title;
    return joined + QStringLiteral(" - ") + title;
}

QString downloadTitleOf(const SongRow& song)
{
    // one string made, the title itself: a whole selection passes here
    if (const std::optional<QStringView> name = song.path ? fileTitleOfPath(*song.path) : std::nullopt)
        return name->toString();
    return artistTitleName(song.artists, song.title);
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

QString numberedDownloadPath(const QString& folder, const QString& title, const QString& suffix, int number)
{
    const QString cleanSuffix = cleanAudioSuffix(suffix, QStringLiteral("mp3"));
    const QString base = cleanFileNameComponent(title, 255 - kNumberRoom - int(cleanSuffix.size()));
    const QString numbered = number == 1 ? QString() : QStringLiteral(" (%1)").arg(number);
    return pathInFolder(folder, base + numbered + u'.' + cleanSuffix);
}

QString uniqueDownloadPath(const QString& folder, const QString& title, const QString& suffix)
{
    for (int i = 1; i < 100000; ++i) {
        const QString path = numberedDownloadPath(folder, title, suffix, i);
        if (path.isEmpty())
            return {};
        if (!QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace velorin
