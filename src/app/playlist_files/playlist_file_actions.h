#pragma once

#include "database/song_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicService;

// What the m3u import and export read and call; the program's own unless a test gives its own.
struct PlaylistFileEnvironment {
    std::function<std::shared_ptr<MusicService>()> server;
    std::function<bool()> networkUsable;
    // The desktop's open and save dialogs; an empty path when the user cancelled.
    std::function<QString(const QString& title)> pickOpenFile;
    std::function<QString(const QString& title, const QString& proposedName)> pickSaveFile;
    std::function<QCoro::Task<>(QString syncId, std::shared_ptr<MusicService>)> syncPlaylists;
    // The same once the library synchronisations running now have ended, which may have read a
    // playlist before the songs just added: the mirror then holds what the server holds.
    std::function<QCoro::Task<>(std::shared_ptr<MusicService>)> syncPlaylistsAfterRunningSyncs;
    // A notice the person confirms: an import the program's end cut short could not be finished.
    std::function<void(const QString& message)> tellInterruptedImport;

    static PlaylistFileEnvironment programDefaults();
};
PlaylistFileEnvironment& playlistFileEnvironment();

// Reads an m3u / m3u8 file the user picks, finds its songs in the current server section and
// adds them to `playlistId`, or to a new playlist named by the file, in a few calls. While it
// adds, a record in the profile lets the next start finish it (finishInterruptedM3uImport).
// The loading overlay closes on every way out. Answers whether the server took the songs.
QCoro::Task<bool> importM3uPlaylist(std::optional<QString> playlistId = std::nullopt);
// True while an import of this run keeps its record: that record is no interrupted one.
bool m3uImportRunning();

// Writes the songs to an m3u8 file the user picks. Answers whether the file was written
// (false also when the user cancelled).
QCoro::Task<bool> exportM3uPlaylist(QString playlistName, QList<SongRow> songs);

} // namespace velorin
