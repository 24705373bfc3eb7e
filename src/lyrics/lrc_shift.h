#pragma once

#include <QString>

namespace velorin {

// Bakes a lyric offset into LRC text: every time tag moves back by `offsetMs` (a positive offset
// makes the lines come earlier). Tags that would fall before the start keep their order at 0, 1,
// 2 ... ms; equal tags stay equal, so a line and its translation stay paired. Tags are read as the
// parser reads them and written as "[mm:ss.SSS]" with total minutes. Text without a tag, or an
// offset of 0, comes back unchanged.
QString shiftLrcTimestamps(const QString& text, qint64 offsetMs);

} // namespace velorin
