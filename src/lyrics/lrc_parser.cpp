#include "lyrics/lrc_parser.h"

#include "settings/global_settings.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace velorin {
namespace {

// Minutes or seconds beyond this many significant digits cannot be a lyric time; such tags
// are passed over instead of overflowing.
constexpr int kMaxNumberDigits = 9;

std::optional<qint64> readNumber(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    const QStringView significant = digits.mid(first);
    if (significant.size() > kMaxNumberDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = significant.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// A fraction's digits scaled by their count: tenths, hundredths, milliseconds; more are cut to three.
qint64 fractionMs(QStringView digits)
{
    QString ms = digits.left(3).toString();
    while (ms.size() < 3)
        ms.append(u'0');
    return ms.toLongLong();
}

} // namespace

std::optional<qint64> lrcTagMs(QStringView minutes, QStringView seconds, QStringView fraction)
{
    const auto m = readNumber(minutes);
    const auto s = readNumber(seconds);
    if (!m || !s)
        return std::nullopt;
    return fractionMs(fraction) + *s * 1000 + *m * 60 * 1000;
}

LrcParseResult parseLrcByTime(const QString& text, bool ignoreEmptyLine)
{
    // Plain ASCII digits: the numbers must read back as integers.
    static const QRegularExpression longTag(QStringLiteral("\\[([0-9]+):([0-9]+)[:.]([0-9]+)\\]"));
    static const QRegularExpression shortTag(QStringLiteral("\\[([0-9]+):([0-9]+)\\]"));

    LrcParseResult result;
    QHash<qint64, qsizetype> slotOfTime;

    const auto lines = QStringView(text).split(u'\n');
    for (const QStringView line : lines) {
        if (line.isEmpty() || !line.startsWith(u'['))
            continue;
        const qsizetype close = line.lastIndexOf(u']');
        const QStringView tagPart = close < 0 ? QStringView() : line.left(close + 1);
        QString lyric = (close < 0 ? line : line.mid(close + 1)).trimmed().toString();
        if (lyric.isEmpty()) {
            if (ignoreEmptyLine)
                continue;
            lyric = QStringLiteral(" ");
        }

        QList<qint64> stamps;
        bool tagged = false;
        auto it = longTag.globalMatch(tagPart);
        if (it.hasNext()) {
            tagged = true;
            while (it.hasNext()) {
                const auto m = it.next();
                if (const auto ms = lrcTagMs(m.capturedView(1), m.capturedView(2), m.capturedView(3)))
                    stamps << *ms;
            }
        } else {
            auto shorts = shortTag.globalMatch(tagPart);
            while (shorts.hasNext()) {
                tagged = true;
                const auto m = shorts.next();
                const auto minutes = readNumber(m.capturedView(1));
                const auto seconds = readNumber(m.capturedView(2));
                if (minutes && seconds)
                    stamps << *seconds * 1000 + *minutes * 60 * 1000;
            }
        }

        if (!tagged) {
            // metadata such as [ti:…] or [offset:…]: kept as written, never interpreted
            result.headerLines << line.toString();
            continue;
        }
        for (const qint64 t : stamps) {
            auto found = slotOfTime.constFind(t);
            if (found == slotOfTime.constEnd()) {
                found = slotOfTime.insert(t, result.times.size());
                result.times.append(LrcTimedTexts{t, {}});
            }
            result.times[*found].texts << lyric;
        }
    }
    return result;
}

QStringList parseLyricLines(const QString& text, bool ignoreEmptyLine)
{
    LrcParseResult parsed = parseLrcByTime(text, ignoreEmptyLine);
    if (parsed.times.isEmpty())
        return {text, QString()};

    // Stable, so texts that share a time keep the order in which they were written.
    std::stable_sort(parsed.times.begin(), parsed.times.end(),
                     [](const LrcTimedTexts& a, const LrcTimedTexts& b) { return a.timeMs < b.timeMs; });

    QStringList main = parsed.headerLines;
    QStringList translation;
    for (const LrcTimedTexts& entry : std::as_const(parsed.times)) {
        const QString stamp = lrcTimeStamp(entry.timeMs);
        if (entry.texts.size() >= 3) {
            for (const QString& t : entry.texts)
                main << stamp + t;
        } else if (entry.texts.size() == 2) {
            main << stamp + entry.texts[0];
            translation << stamp + entry.texts[1];
        } else if (entry.texts.size() == 1) {
            const QString& t = entry.texts[0];
            const qsizetype open = t.indexOf(u'【');
            const qsizetype close = t.indexOf(u'】');
            if (open >= 0 && close >= 0 && close == t.size() - 1 && open < close) {
                main << stamp + t.left(open).trimmed();
                translation << stamp + t.mid(open + 1, close - open - 1);
            } else {
                main << stamp + t;
            }
        }
    }
    return {main.join(u'\n'), translation.join(u'\n')};
}

LrcParseResult parseLrcByTime(const QString& text)
{
    return parseLrcByTime(text, GlobalSettings::instance().theme.ignoreEmptyLine);
}

QStringList parseLyricLines(const QString& text)
{
    return parseLyricLines(text, GlobalSettings::instance().theme.ignoreEmptyLine);
}

QString lrcTimeStamp(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 minutes = ms / 60000;
    const qint64 seconds = ms / 1000 % 60;
    const qint64 millis = ms % 1000;
    return QStringLiteral("[%1:%2.%3]")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

} // namespace velorin
