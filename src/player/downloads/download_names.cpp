/*
 * Turns a song into the title and the path of its download. The title is the file name in the
 * song's path without its extension, or the artists and title joined when the path gives none, and
 * it goes into the queue row uncleaned. From a folder, a title and a suffix, a second step makes a
 * cleaned path and numbers it until one is free. The template helpers read UTF-16 and UTF-8
 * through small overloads, so both forms of the title rule share one body.
 */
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
// npos becomes -1, which is what QStringView answers, so the templates can test both kinds of text
// with the same comparisons.
qsizetype lastOf(std::string_view text, char c) { return text.rfind(c) == std::string_view::npos ? -1 : qsizetype(text.rfind(c)); }

// Through uchar, so that a UTF-8 byte such as 0xE9 becomes 0x00E9 and not a sign-extended 0xFFE9.
char16_t unit(char c) { return char16_t(uchar(c)); }
char16_t unit(QChar c) { return c.unicode(); }
bool asciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t lowered(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// What follows a file name's last dot is its extension when it is the song's own suffix, or
// when it looks like one: a few ASCII letters and digits, a letter among them. Anything else
// ("Pt. 2", "feat. Friends)") belongs to the title.
template <class View>
bool isExtension(View text, View suffix)
{
    if (text.empty())
        return false;
    // The song's own suffix counts whatever its length or characters, ASCII case aside: "FLAC"
    // matches "flac".
    if (text.size() == suffix.size()) {
        bool same = true;
        for (size_t i = 0; i < size_t(suffix.size()) && same; ++i)
            same = lowered(unit(text[i])) == lowered(unit(suffix[i]));
        if (same)
            return true;
    }
    if (text.size() > 5)
        return false;
    bool letter = false;
    for (const auto c : text) {
        const char16_t u = unit(c);
        if (!asciiLetter(u) && !asciiDigit(u))
            return false;
        letter = letter || asciiLetter(u);
    }
    // Digits alone are no extension: "Disc.01" keeps its ".01", while "a.mp3" loses its ".mp3".
    return letter;
}

// The separators and the dot are ASCII, so the rule reads UTF-8 bytes as it reads UTF-16.
template <class View>
std::optional<View> fileTitleIn(View path, View suffix)
{
    if (path.empty())
        return std::nullopt;
    // A backslash separates only in a path without any "/": "C:\Music\a.mp3" gives "a", but
    // "x/a\b.mp3" gives "a\b".
    qsizetype separator = lastOf(path, '/');
    if (separator < 0)
        separator = lastOf(path, '\\');
    if (separator == 0)
        return std::nullopt;
    // Without a separator, -1 + 1 makes the name start at 0 and span the whole path.
    const View name(path.data() + separator + 1, qsizetype(path.size()) - separator - 1);
    const qsizetype dot = lastOf(name, '.');
    // A dot at 0 starts a hidden file's name and marks no extension, so ".flac" stays whole.
    if (dot <= 0 || !isExtension(View(name.data() + dot + 1, qsizetype(name.size()) - dot - 1), suffix))
        return name;
    return View(name.data(), dot);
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

std::optional<QStringView> fileTitleOfPath(QStringView path, QStringView suffix) { return fileTitleIn(path, suffix); }

std::optional<std::string_view> fileTitleOfPath(std::string_view utf8Path, std::string_view utf8Suffix)
{
    return fileTitleIn(utf8Path, utf8Suffix);
}

QString artistTitleName(const QStringList& artists, const QString& title)
{
    const QString joined = artists.join(u'/');
    // When one half is empty the other stands alone, without the dash.
    if (joined.isEmpty() || title.isEmpty())
        return joined + title;
    return joined + QStringLiteral(" - ") + title;
}

QString downloadTitleOf(const SongRow& song)
{
    // one string made, the title itself: a whole selection passes here
    const QStringView suffix = song.suffix ? QStringView(*song.suffix) : QStringView();
    if (const std::optional<QStringView> name = song.path ? fileTitleOfPath(*song.path, suffix) : std::nullopt)
        return name->toString();
    return artistTitleName(song.artists, song.title);
}

DownloadTask downloadTaskFromSong(const SongRow& song, AudioQuality quality, AudioFormat transcodeFormat,
                                  const QDateTime& now)
{
    DownloadTask task;
    // The id is the song's row key, so one song gives the same task id at any quality.
    task.id = song.rowKey;
    task.title = downloadTitleOf(song);
    task.quality = quality;
    task.suffix = enumName(transcodeFormat);
    // An original download of a song without a known suffix keeps the transcode format's name set
    // above.
    if (quality == AudioQuality::origin && song.suffix && !song.suffix->isEmpty())
        task.suffix = *song.suffix;
    task.createTime = now;
    return task;
}

QString numberedDownloadPath(const QString& folder, const QString& title, const QString& suffix, int number)
{
    const QString cleanSuffix = cleanAudioSuffix(suffix, QStringLiteral("mp3"));
    // For "flac" the title may take 255 - 12 - 4 = 239; the highest number tried, " (99999)",
    // needs 9 of the 12 with the dot after it.
    const QString base = cleanFileNameComponent(title, 255 - kNumberRoom - int(cleanSuffix.size()));
    const QString numbered = number == 1 ? QString() : QStringLiteral(" (%1)").arg(number);
    return pathInFolder(folder, base + numbered + u'.' + cleanSuffix);
}

QString uniqueDownloadPath(const QString& folder, const QString& title, const QString& suffix, const QStringList& claimed)
{
    for (int i = 1; i < 100000; ++i) {
        const QString path = numberedDownloadPath(folder, title, suffix, i);
        if (path.isEmpty())
            return {};
        // A running download may not have created its file yet, so the disk alone cannot tell.
        // Nothing is reserved here either: the caller must claim the answer before it asks again.
        if (!claimed.contains(path) && !QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace velorin
