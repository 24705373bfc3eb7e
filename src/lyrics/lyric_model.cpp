/*
 * Joins a main and a translation LRC text into time-sorted lines, and finds the line for a
 * playback time. The lookup is a binary search that relies on the order and the end times set
 * while building.
 */
#include "lyrics/lyric_model.h"

#include "lyrics/lrc_parser.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace velorin {

QList<LyricModelLine> buildLyricModel(const QString& main, const QString& translation)
{
    QHash<qint64, QString> translations;
    if (!translation.isEmpty()) {
        for (const LrcTimedTexts& t : parseLrcByTime(translation).times)
            translations.insert(t.timeMs, t.texts.join(u'\n'));
    }
    QList<LyricModelLine> lines;
    for (const LrcTimedTexts& t : parseLrcByTime(main).times) {
        for (const QString& text : t.texts)
            lines.append({t.timeMs, 0, text, translations.value(t.timeMs)});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LyricModelLine& a, const LyricModelLine& b) { return a.startMs < b.startMs; });
    // Starts 1000, 1000, 4000 give spans 1000-1000, 1000-4000 and 4000-max. The first span is
    // empty, so a lookup at 1000 finds the second line.
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].endMs = i + 1 < lines.size() ? lines[i + 1].startMs : std::numeric_limits<qint64>::max();
    return lines;
}

int lyricLineAt(const QList<LyricModelLine>& lines, qint64 ms)
{
    if (lines.isEmpty())
        return -1;
    // Lines are sorted by start; the candidate is the last one that has started.
    const auto after = std::upper_bound(lines.cbegin(), lines.cend(), ms,
                                        [](qint64 p, const LyricModelLine& l) { return p < l.startMs; });
    for (auto it = after; it != lines.cbegin();) {
        --it;
        if (it->startMs <= ms && ms < it->endMs)
            return int(it - lines.cbegin());
        break;
    }
    if (lines.last().endMs <= ms)
        return int(lines.size()) - 1;
    // Reached when `ms` lies before the first start, as during an intro.
    return 0;
}

} // namespace velorin
