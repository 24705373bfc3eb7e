#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// One time of a lyric with its main lines and, when it has one, the translation.
struct TimedPair {
    qint64 timeMs = 0;
    QStringList mainLines;
    std::optional<QString> translation;
};

struct LrcTimedTexts;

// One time of a parsed lyric: two texts are a line and its translation; one, or three and more,
// are main lines without a translation.
TimedPair timedPairOf(const LrcTimedTexts& time);

// The header lines, then per time in ascending order a stamped line for each main text and, when
// present, a stamped translation line; joined with "\n".
QString writeTimedPairs(const QStringList& headerLines, QList<TimedPair> pairs);

} // namespace velorin
