/*
 * Turns text from outside into file names and turns cache file names back into song ids. Display
 * names are cleaned with loss, while ids are percent-encoded so that they can be read back. The
 * cache name relies on the encoded id holding no dot: the first dot then ends the id. Lengths are
 * counted in UTF-8 bytes, not in characters.
 */
#include "cache/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace velorin {
namespace {

bool isUnsafeChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7f || u == '/' || u == '\\' || (u >= 0x80 && u < 0xa0);
}

// The marks and embeddings that reorder text as it is shown: in a file name they make
// "song\u202Egpj.mp3" read as another name.
bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

// Longest prefix of `text` whose UTF-8 form fits in `maxBytes`, never splitting a code point.
QString cutToUtf8Bytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is measured as one step: "a" plus an emoji needs 1 + 4 bytes, so a
        // limit of 4 leaves just "a".
        const int step = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const int size = int(text.mid(i, step).toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += step;
    }
    return text.left(i);
}

bool isPlainSuffix(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return re.match(s).hasMatch();
}

} // namespace

QString cleanFileNameComponent(const QString& name, int maxBytes)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (!isBidiControl(c))
            out.append(isUnsafeChar(c) ? QChar(u'_') : c);
    }
    // Runs after the bidirectional marks are gone, so a dot that stood behind such a mark is
    // caught too.
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out = cutToUtf8Bytes(out, qMax(1, maxBytes));
    // The cut can also leave nothing: a three-byte character under a limit of 2 ends up as "_".
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_");
    return out;
}

QString cleanAudioSuffix(const QString& suffix, const QString& fallback)
{
    if (isPlainSuffix(suffix))
        return suffix;
    if (isPlainSuffix(fallback))
        return fallback;
    return QStringLiteral("mp3");
}

QString encodeCacheId(const QString& songId)
{
    QString out;
    for (QChar c : songId) {
        const char16_t u = c.unicode();
        // Escaping "%" itself keeps decoding unambiguous: "a.b%" becomes "a%2Eb%25".
        if (u == '%' || u == '.' || isUnsafeChar(c)) {
            for (char b : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QChar(u'0')).toUpper();
        } else {
            out.append(c);
        }
    }
    return out;
}

QString decodeCacheId(const QString& encoded)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toUtf8()));
}

QString cacheFileName(const QString& songId, const QString& suffix, const QString& fallbackSuffix)
{
    const QString ext = QLatin1Char('.') + cleanAudioSuffix(suffix, fallbackSuffix);
    QString id = encodeCacheId(songId);
    if (id.isEmpty())
        id = QStringLiteral("_");
    // A cut id may end inside a "%XX" escape; drop the partial escape.
    id = cutToUtf8Bytes(id, 255 - int(ext.size()));
    // With "ab%2" the "%" is at 2 and 2 > 4 - 3, so "ab" remains; "ab%2F" is kept, as 2 is not
    // above 5 - 3. An id shortened here no longer decodes to the full song id.
    const int percent = int(id.lastIndexOf(u'%'));
    if (percent >= 0 && percent > id.size() - 3)
        id.truncate(percent);
    return id + ext;
}

QString songIdOfCacheFile(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.indexOf(u'.');
    return decodeCacheId(dot < 0 ? name : name.left(dot));
}

QString pathInFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return {};
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    // Both checks are needed: "../x" fails on the parent, while "x/../y" cleans to a direct child
    // and fails only because its file name is "y".
    if (QFileInfo(path).absolutePath() != base || QFileInfo(path).fileName() != name)
        return {};
    return path;
}

} // namespace velorin
