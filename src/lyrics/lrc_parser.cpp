#include "lyrics/lrc_parser.h"

#include "settings/global_settings.h"

#include <QHash>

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

// A time tag's digit groups: "[m:s.f]" or "[m:s:f]" in the long form, "[m:s]" in the short.
struct TimeTag {
    qsizetype end = 0; // just past the "]"
    QStringView minutes, seconds, fraction;
};

qsizetype digitsEnd(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
        ++at;
    return at;
}

// The tag that starts with the "[" at `at`, if one does. Each group is a run of ASCII digits
// that ends at the separator, so no shorter run could match where the longest does not.
std::optional<TimeTag> timeTagAt(QStringView text, qsizetype at, bool longForm)
{
    TimeTag tag;
    qsizetype from = at + 1;
    qsizetype end = digitsEnd(text, from);
    if (end == from || end >= text.size() || text[end] != u':')
        return std::nullopt;
    tag.minutes = text.sliced(from, end - from);
    from = end + 1;
    end = digitsEnd(text, from);
    if (end == from || end >= text.size())
        return std::nullopt;
    tag.seconds = text.sliced(from, end - from);
    if (longForm) {
        if (text[end] != u':' && text[end] != u'.')
            return std::nullopt;
        from = end + 1;
        end = digitsEnd(text, from);
        if (end == from || end >= text.size())
            return std::nullopt;
        tag.fraction = text.sliced(from, end - from);
    }
    if (text[end] != u']')
        return std::nullopt;
    tag.end = end + 1;
    return tag;
}

// Every tag of one form in `text`, left to right, none overlapping; false when there is none.
template <class Each>
bool forEachTimeTag(QStringView text, bool longForm, Each each)
{
    bool found = false;
    qsizetype at = 0;
    while ((at = text.indexOf(u'[', at)) >= 0) {
        if (const std::optional<TimeTag> tag = timeTagAt(text, at, longForm)) {
            found = true;
            each(*tag);
            at = tag->end;
        } else {
            ++at;
        }
    }
    return found;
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

        // Plain ASCII digits: the numbers must read back as integers. Short tags count only in
        // a line without long ones. Scanned by hand: the line step of playback parses a whole
        // lyric when a song's lyric arrives, and a regular expression took most of that.
        QList<qint64> stamps;
        bool tagged = forEachTimeTag(tagPart, true, [&](const TimeTag& tag) {
            if (const auto ms = lrcTagMs(tag.minutes, tag.seconds, tag.fraction))
                stamps << *ms;
        });
        if (!tagged) {
            tagged = forEachTimeTag(tagPart, false, [&](const TimeTag& tag) {
                const auto minutes = readNumber(tag.minutes);
                const auto seconds = readNumber(tag.seconds);
                if (minutes && seconds)
                    stamps << *seconds * 1000 + *minutes * 60 * 1000;
            });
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
