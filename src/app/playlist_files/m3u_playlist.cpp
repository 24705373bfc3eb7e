/*
 * Turns the bytes of a playlist file into entries with a title, artist and path. The text is
 * decoded strictly, cut into cleaned lines, and its first non-empty line chooses between the PLS
 * reader and the m3u loop. That loop carries one piece of state, whether the last entry still
 * waits for its path.
 */
#include "app/playlist_files/m3u_playlist.h"

#include "base/logging.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

namespace velorin {

namespace {

constexpr QChar kBom(0xFEFF);

QString cleanLine(QString line)
{
    line = line.trimmed();
    // QString::trimmed() drops the CR of a CRLF ending but not a BOM, and blanks may follow the
    // BOM, so each round trims again.
    while (line.startsWith(kBom))
        line = line.mid(1).trimmed();
    return line;
}

// "#EXTINF:215,Alpha/Beta - Night Drive": only the first two comma pieces count, and the
// artist stands before the first "-".
M3uEntry entryOfExtinf(const QString& line)
{
    M3uEntry entry;
    // "#EXTINF:" is 8 characters long. The line "#EXTINF:215,Alpha/Beta - Night Drive" gives the
    // pieces "215" and "Alpha/Beta - Night Drive", then the artist "Alpha/Beta" and the title
    // "Night Drive".
    const QStringList pieces = line.mid(8).split(QLatin1Char(','));
    // pieces[0] is the duration, which is not kept
    const QString text = pieces.size() > 1 ? pieces.at(1) : QString();
    if (text.contains(QLatin1Char('-'))) {
        const QStringList parts = text.split(QLatin1Char('-'));
        entry.artist = parts.at(0).trimmed();
        entry.title = parts.at(1).trimmed();
    } else {
        entry.title = text;
    }
    return entry;
}

bool isPlsHeader(const QString& line)
{
    return line.compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0;
}

M3uPlaylist readPls(const QStringList& lines)
{
    static const QRegularExpression pair(QStringLiteral("^(File|Title)(\\d+)\\s*=(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Sorted by number, so File2 standing before File1 still comes second, and the File and Title
    // lines of one number meet in one entry wherever they stand.
    QMap<int, M3uEntry> byNumber;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pair.match(line);
        if (!match.hasMatch())
            continue;
        M3uEntry& entry = byNumber[match.captured(2).toInt()];
        const QString value = match.captured(3).trimmed();
        if (match.captured(1).compare(QLatin1String("File"), Qt::CaseInsensitive) == 0)
            entry.path = value;
        else
            entry.title = value;
    }
    M3uPlaylist playlist;
    for (const M3uEntry& entry : byNumber)
        if (entry.path || !entry.title.isEmpty())
            playlist.entries.append(entry);
    return playlist;
}

} // namespace

std::optional<M3uPlaylist> readM3uText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of keeping
    // it for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so hasError() has to be asked
    // after this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    QStringList lines;
    for (const QString& raw : text.split(QLatin1Char('\n')))
        lines << cleanLine(raw);

    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (isPlsHeader(line))
            return readPls(lines);
        break;
    }

    M3uPlaylist playlist;
    // The last entry came from an "#EXTINF" line and has no path yet: the next plain line is its
    // path; any later one names a song of its own (a file that mixes both forms).
    bool extinfOpen = false;
    for (const QString& line : lines) {
        // The two known tags are tested before the general '#' case, which would otherwise swallow
        // them as comments.
        if (line.startsWith(QLatin1String("#EXTINF"))) {
            playlist.entries.append(entryOfExtinf(line));
            extinfOpen = true;
        } else if (line.startsWith(QLatin1String("#PLAYLIST:"))) {
            playlist.name = line.mid(10);
            logDebug(QStringLiteral("m3u文件歌单名：") + *playlist.name);
        } else if (line.startsWith(QLatin1Char('#')) || line.isEmpty()) {
            // Comments and empty lines leave extinfOpen alone, so they may stand between an
            // "#EXTINF" line and its path.
            continue;
        } else if (extinfOpen) {
            playlist.entries.last().path = line;
            extinfOpen = false;
        } else {
            M3uEntry entry;
            entry.path = line;
            playlist.entries.append(entry);
        }
    }
    logDebug(QStringLiteral("共解析到") + QString::number(playlist.entries.size()) + QStringLiteral("首歌曲"));
    return playlist;
}

} // namespace velorin
