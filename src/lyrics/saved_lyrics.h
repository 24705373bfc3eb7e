#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velorin {

// What the lyric panel hands over when the user saves its text.
struct LyricPanelSave {
    QString songId;              // the song's row key; empty: nothing to save
    bool applyLyricOffset = false;
    QString text;                // the panel's current text, offset and pairing applied
};

// Stores the text as the song's saved lyric, which the player prefers to any search. With
// "Apply Lyrics Offset" the stored offset is cleared, as the text already carries it. Answers
// whether a row was written; database failures are raised.
QCoro::Task<bool> saveLyricsToLocalSong(LyricPanelSave panel);

} // namespace velorin
