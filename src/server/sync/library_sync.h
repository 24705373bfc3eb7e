#pragma once

#include "model/album.h"
#include "model/song.h"
#include "server/config/server_config.h"
#include "server/music_service.h"
#include "server/sync/library_sync_service.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// The items of one pass (two pages) and whether another pass follows.
template <class T>
struct SyncPass {
    QList<T> items;
    bool hasMore = false;
    // How many of the two pages, from the first, came full with every item read.
    int wholePages = 0;
    // Items of the two pages left out as unreadable, where the reader counts them, and the ids of
    // those that had one.
    qint64 unreadable = 0;
    QStringList unreadableIds;
};

// Copies the server's songs, albums, artists and playlists into the database.
// `server`: the current server when null. One synchronisation at a time (the sync id); a
// direct-mode server only has its status refreshed. However it ends, the sync id is cleared
// and "loadingData" ended is posted; a failure is logged and raised to the caller.
QCoro::Task<> syncLibrary(LibrarySyncService& service, std::shared_ptr<ServerConfig> server = nullptr,
                          bool force = false);

// The steps, in the order syncLibrary runs them. `pagesRead` is called once the walk over the
// song pages is done and only its writes are left (unless cancelled); `firstSongsRead` once a
// first copy (`localCount` 0) has read its first songs.
QCoro::Task<> syncSongs(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                        qint64 localCount, bool force, std::function<void()> pagesRead = {},
                        std::function<void()> firstSongsRead = {});
// A failed page fails the album or artist step before its clean-up of stale rows. With
// `songPagesRead` the step reads its stored rows at once, then waits for it before its first
// request (false: the step ends there).
QCoro::Task<> syncAlbums(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                         std::optional<QFuture<bool>> songPagesRead = std::nullopt);
QCoro::Task<> syncArtists(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                          std::optional<QFuture<bool>> songPagesRead = std::nullopt);
// Also runs alone (with a 6-character id, refused while a synchronisation runs).
// `client`: the current client when null.
QCoro::Task<> syncPlaylists(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client = nullptr);
// Fetches and stores one playlist with its first song, then posts PlaylistChangedEvent.
QCoro::Task<> syncPlaylist(LibrarySyncService& service, QString playlistId, std::shared_ptr<MusicService> client = nullptr);

// Pages `page` and `page + 1`, asked at the same time.
QCoro::Task<SyncPass<Song>> fetchSongPage(LibrarySyncService& service, std::shared_ptr<MusicService> client, int page);
QCoro::Task<SyncPass<Album>> fetchAlbumPage(LibrarySyncService& service, std::shared_ptr<MusicService> client, int page);

// A sync id: `length` letters and digits (10 for a synchronisation, 6 for a playlist step alone).
QString newSyncId(int length = 10);

// Forgets the saved play queue, in memory and in the store.
QCoro::Task<> clearLastPlaylist();

} // namespace velorin
