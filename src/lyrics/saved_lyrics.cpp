/*
 * Reads the song's row, changes the saved lyric and writes the whole row back, so that its other
 * fields survive the save.
 */
#include "lyrics/saved_lyrics.h"

#include "database/local_song_store.h"
#include "database/song_row.h"

namespace velorin {

QCoro::Task<bool> saveLyricsToLocalSong(LyricPanelSave panel)
{
    if (panel.songId.isEmpty())
        co_return false;
    std::optional<LocalSongRow> found = co_await localSongById(panel.songId);
    LocalSongRow row = found.value_or(LocalSongRow{});
    // Needed for a song without a row yet, whose default row carries no id.
    row.id = panel.songId;
    if (panel.applyLyricOffset)
        row.lyricOffset.reset();
    row.savedLyrics = panel.text;
    co_await saveLocalSong(row);
    co_return true;
}

} // namespace velorin
