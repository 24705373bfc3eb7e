#pragma once

#include <QJsonArray>
#include <QString>

#include <optional>

namespace velorin {

// LRC time stamp "mm:ss.SSS" of an offset in milliseconds. Minutes are the total minutes (at
// least two digits), so stamps past one hour do not wrap ("62:03.000"). Negative offsets count as 0.
QString lrcTimeTag(qint64 milliseconds);

// Emby "TrackEvents": one line per object, "[stamp] Text" when "StartPositionTicks" is set
// (ticks of 100 ns), else the text alone; joined with "\n". Throws ReadError for a timed object
// whose "Text" is not a text or whose offset is not a number.
QString trackEventsToLrc(const QJsonArray& events);

// Jellyfin "Lyrics": the same with the offset key "Start".
QString jellyfinLyricsToLrc(const QJsonArray& lines);

// Navidrome structured lyrics (JSON text of lyric sets): LRC lines of the first set, each ending
// in "\n". Absent for absent/blank text or an empty list; the input unchanged when it does not read.
std::optional<QString> structuredLyricsToLrc(const std::optional<QString>& text);

} // namespace velorin
