#pragma once

#include "player/queue_item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velorin {

// The popup panels the now-playing views open for the playing song, by the QML type name the
// popup layer builds. The song menu and the switch-lyrics dialog are panels of their own; a name
// stays empty until its panel is part of the program, and the entry that opens it is disabled.
struct SongPanelTypes {
    QString songMenu;        // given `song` (SongRow) and `removable` (false)
    QString switchLyrics;    // given `item` (QueueItem)
};
SongPanelTypes& songPanelTypes();

// The details button: the playing song's row, read by its `_id`, in the song menu. Nothing
// happens while nothing plays or when the database has no such row.
QCoro::Task<> openSongMenuById(std::optional<QueueItem> item);

// The full-screen player's file button: the playing song as the current server has it, then the
// download settings (no file yet) or the delete-local-files dialog for it, returning once that
// closes. A failed look-up says "Failed to get song info" and opens nothing.
QCoro::Task<> downloadCurrentSong(std::optional<QueueItem> item);
QCoro::Task<> deleteCurrentSong(std::optional<QueueItem> item);

// "Switch Lyrics": the dialog for the playing song; "Current song does not exist" when none plays.
QCoro::Task<> openSwitchLyricsDialog(std::optional<QueueItem> item);

} // namespace velorin
