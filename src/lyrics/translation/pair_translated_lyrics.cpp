/*
 * Turns single lyric lines that hold both languages into timed main and translation lines.
 * Bracketed lines are split at once, while the others are collected as candidates, because their
 * split depends on which language order most of them share. Once that order is known, each fitting
 * candidate overwrites its entry in the pair list, and the list is written out as LRC text.
 */
#include "lyrics/translation/pair_translated_lyrics.h"

#include "lyrics/lrc_parser.h"
#include "lyrics/translation/timed_pairs.h"
#include "model/lyrics_info.h"

#include <cmath>

namespace velorin {

namespace {

struct Candidate {
    int pairIndex = 0;
    QList<TranslationLyrics> splits;
    double diffRatio = 0.0;
};

// Builds every split at a space: "Hello world 你好" gives ""/"Hello world 你好", "Hello"/"world 你好"
// and "Hello world"/"你好". The ratio furthest from zero is kept with its sign, since the sign tells
// the order of the languages.
Candidate candidateOf(int pairIndex, const QString& text)
{
    Candidate c;
    c.pairIndex = pairIndex;
    const QStringList words = text.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i)
        c.splits.append({words.mid(0, i).join(u' '), words.mid(i).join(u' ')});
    double best = 0.0;
    for (const TranslationLyrics& split : c.splits) {
        const double ratio = split.diffRatio();
        if (std::abs(ratio) > std::abs(best))
            best = ratio;
    }
    c.diffRatio = best;
    return c;
}

// The split with the largest absolute ratio; on a tie the later one (the longer lyric part).
const TranslationLyrics* bestSplit(const Candidate& c)
{
    const TranslationLyrics* best = nullptr;
    for (const TranslationLyrics& split : c.splits) {
        if (!best || std::abs(split.diffRatio()) >= std::abs(best->diffRatio()))
            best = &split;
    }
    return best;
}

} // namespace

QString pairTranslatedLyrics(const QString& text)
{
    const LrcParseResult parsed = parseLrcByTime(text);
    if (parsed.times.isEmpty())
        return text;
    QList<TimedPair> pairs;
    QList<Candidate> candidates;
    for (const LrcTimedTexts& time : parsed.times) {
        TimedPair pair = timedPairOf(time);
        if (time.texts.size() == 1) {
            const QString& line = time.texts.first();
            const qsizetype open = line.indexOf(QStringLiteral("【"));
            const qsizetype close = line.indexOf(QStringLiteral("】"));
            if (open >= 0 && close >= 0) {
                pair.mainLines = {line.left(open).trimmed()};
                // For "Hello【你好】" open is 5 and close is 8, so two characters from index 6 are
                // taken. Brackets in reverse order give an empty translation.
                pair.translation = close > open ? line.mid(open + 1, close - open - 1) : QString();
            } else {
                // The pair is appended below, so the present size is the index it will have.
                candidates.append(candidateOf(int(pairs.size()), line));
            }
        }
        pairs.append(pair);
    }

    qsizetype latinFirst = 0;
    for (const Candidate& c : candidates)
        latinFirst += c.diffRatio > 0 ? 1 : 0;
    // A strict majority is needed; a tie counts as the other order.
    const bool latinOrder = latinFirst > candidates.size() - latinFirst;

    int unpaired = 0;
    for (const Candidate& c : candidates) {
        const TranslationLyrics* split = nullptr;
        if ((c.diffRatio >= 0 && latinOrder) || (c.diffRatio < 0 && !latinOrder))
            split = bestSplit(c);
        // The split before the first word has an empty lyric part, so a line whose best split is
        // that one stays whole.
        if (split && !split->lyric.trimmed().isEmpty() && !split->translation.trimmed().isEmpty()) {
            pairs[c.pairIndex].mainLines = {split->lyric};
            pairs[c.pairIndex].translation = split->translation;
        } else {
            ++unpaired;
        }
    }
    // Measured against all times, not just the candidates: with 6 times, 3 unpaired lines still
    // pass and 4 return the original text.
    if (double(unpaired) / double(parsed.times.size()) > 0.5)
        return text;
    return writeTimedPairs(parsed.headerLines, std::move(pairs));
}

} // namespace velorin
