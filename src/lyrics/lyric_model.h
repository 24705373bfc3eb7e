#pragma once

#include <QList>
#include <QString>

namespace velorin {

// One line of a song's lyric as the players see it: its main text, the translation stamped at
// the same time, and the span in which it is sung (up to the next line's start).
struct LyricModelLine {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    QString translation;
};

// Builds the lines of a main LRC text and its translation LRC text, in time order.
QList<LyricModelLine> buildLyricModel(const QString& main, const QString& translation);

// The index of the line sung at `ms`: the first with start <= ms < end; when none holds it, the
// last line if that ended before `ms`, else 0. -1 for no lines.
int lyricLineAt(const QList<LyricModelLine>& lines, qint64 ms);

} // namespace velorin
