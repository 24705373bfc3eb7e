#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// The texts tagged with one time, in the order they appear in the lyric.
struct LrcTimedTexts {
    qint64 timeMs = 0;
    QStringList texts;
};

// A lyric read into timed lines.
struct LrcParseResult {
    QStringList headerLines;      // lines opening with "[" that carry no time tag, unchanged
    QList<LrcTimedTexts> times;   // one entry per distinct time, in order of first appearance
};

// Reads LRC text. Tagged lines without text are skipped with `ignoreEmptyLine`, else kept as " ".
LrcParseResult parseLrcByTime(const QString& text, bool ignoreEmptyLine);
// The same with the theme setting "ignoreEmptyLine" as it stands now.
LrcParseResult parseLrcByTime(const QString& text);

// Splits a lyric that may carry translations into {main LRC, translation LRC}.
// Text without any time tag comes back unchanged with an empty translation.
QStringList parseLyricLines(const QString& text, bool ignoreEmptyLine);
QStringList parseLyricLines(const QString& text);

// The value of a "[m:s.f]" tag from its three digit groups: the fraction scaled by its digit
// count (tenths, hundredths, milliseconds; more digits are cut). None when a number is too long.
std::optional<qint64> lrcTagMs(QStringView minutes, QStringView seconds, QStringView fraction);

// The program's own stamp "[mm:ss.SSS]"; minutes are total minutes (at least two digits),
// so long audio past the hour keeps its order. Negative times are written as zero.
QString lrcTimeStamp(qint64 ms);

} // namespace velorin
