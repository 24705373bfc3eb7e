/*
 * Converts between parsed lyric times and LRC text for the pairing and the translating code, which
 * edit the pairs in between.
 */
#include "lyrics/translation/timed_pairs.h"

#include "lyrics/lrc_parser.h"

#include <algorithm>

namespace velorin {

TimedPair timedPairOf(const LrcTimedTexts& time)
{
    if (time.texts.size() == 2)
        return {time.timeMs, {time.texts.at(0)}, time.texts.at(1)};
    return {time.timeMs, time.texts, std::nullopt};
}

QString writeTimedPairs(const QStringList& headerLines, QList<TimedPair> pairs)
{
    // Stable, so pairs with equal times keep the order they came in.
    std::stable_sort(pairs.begin(), pairs.end(), [](const TimedPair& a, const TimedPair& b) { return a.timeMs < b.timeMs; });
    QStringList out = headerLines;
    for (const TimedPair& pair : pairs) {
        const QString stamp = lrcTimeStamp(pair.timeMs);
        for (const QString& line : pair.mainLines)
            out.append(stamp + line);
        // A translation that is present but empty still writes a line with only its stamp.
        if (pair.translation)
            out.append(stamp + *pair.translation);
    }
    return out.join(u'\n');
}

} // namespace velorin
