#include "server/sync/library_sync.h"

#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/freed_memory.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/secret_mask.h"
#include "base/worker_task.h"
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/folder_row.h"
#include "database/listed_rows.h"
#include "database/schema.h"
#include "database/row_deletes.h"
#include "database/song_row.h"
#include "database/song_store.h"
#include "model/unreadable_items.h"
#include "server/auth/crypto_text.h"
#include "server/config/music_service_config.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/data_support.h"
#include "server/data/folder_data.h"
#include "server/data/list_indexes.h"
#include "server/data/playlist_data.h"
#include "server/data/playlist_relations.h"
#include "server/data/song_data.h"
#include "server/http/http_error.h"
#include "server/music_service_manager.h"
#include "server/sync/connection_check.h"
#include "server/sync/song_page_writer.h"
#include "server/sync/song_sync_position.h"
#include "server/sync/sync_events.h"
#include "server/sync/library_change_mark.h"
#include "server/sync/playlist_differences.h"
#include "server/sync/sync_phases.h"
#include "server/sync/task_progress.h"
#include "settings/global_settings.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSet>

#include <deque>
#include <functional>
#include <limits>
#include <utility>

namespace velorin {

namespace {

QString withId(const char* text, const QString& syncId)
{
    return QString::fromUtf8(text) + syncId + QLatin1Char(')');
}

// Both requests are already running; both are awaited before either failure is raised.
template <class T>
QCoro::Task<SyncPass<T>> joinPass(QCoro::Task<PagedResult<T>> first, QCoro::Task<PagedResult<T>> second)
{
    std::exception_ptr error;
    PagedResult<T> a;
    PagedResult<T> b;
    try {
        a = co_await std::move(first);
    } catch (...) {
        error = std::current_exception();
    }
    try {
        b = co_await std::move(second);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error)
        std::rethrow_exception(error);
    SyncPass<T> pass;
    pass.hasMore = !isLastPage(a) && !isLastPage(b);
    const auto whole = [](const PagedResult<T>& page) {
        return page.pageSize > 0 && page.items.size() >= page.pageSize && page.unreadable == 0;
    };
    pass.wholePages = whole(a) ? (whole(b) ? 2 : 1) : 0;
    pass.unreadable = a.unreadable + b.unreadable;
    pass.unreadableIds = a.unreadableIds + b.unreadableIds;
    pass.items = std::move(a.items);
    pass.items.append(std::move(b.items));
    co_return pass;
}

const QString kAlbumTable = QStringLiteral("album");
const QString kArtistTable = QStringLiteral("artist");

template <class Row>
QList<SqlRow> tableRowsOf(const QList<Row>& rows)
{
    QList<SqlRow> result;
    result.reserve(rows.size());
    for (const Row& row : rows)
        result.append(row.toRow());
    return result;
}

bool isCancelled(const LibrarySyncService& service)
{
    if (!service.cancelled)
        return false;
    logWarning(QStringLiteral("取消同步任务"));
    return true;
}

bool legacyLogin(const MusicService& client)
{
    const auto credentials = currentCredentials(client.server());
    return credentials && credentials->legacyAuth;
}

bool listsAllSongs(const MusicService& client)
{
    return canListAllSongs(enumName(client.kind()), legacyLogin(client));
}

// A server that ignores the page asked for answers the same page again: stop there.
template <class T, class IdOf>
bool repeatsPreviousPass(const SyncPass<T>& pass, std::optional<QString>& previousFirst, IdOf idOf,
                         const QString& operation, int page)
{
    const QString first = idOf(pass.items.first());
    if (previousFirst && *previousFirst == first) {
        logPageRepeated(operation, page);
        return true;
    }
    previousFirst = first;
    return false;
}

// Playlists of the section whose ids are not `kept` (those the server no longer lists): their
// entries must not stay behind, and with `rows` their rows go too (else they go with the
// section's playlist rows).
QCoro::Task<> deleteDroppedPlaylists(QString sectionId, QString serverId, QSet<QString> kept, bool rows)
{
    const SqlRows held = co_await requireAppDatabase()->rawQuery(
        QStringLiteral("SELECT _id, item_id FROM song_list WHERE server_id = ? AND section_id = ?"), {serverId, sectionId});
    for (const auto& row : held) {
        const QString itemId = row.value(QStringLiteral("item_id")).toString();
        if (kept.contains(itemId))
            continue;
        co_await deleteSongListRelations(row.value(QStringLiteral("_id")).toString());
        if (rows)
            co_await deleteSongList(itemId, sectionId, serverId);
    }
}

// Playlists asked for at once: each is a request of its own, so the next ones travel while
// one is read and written.
constexpr qsizetype kPlaylistsInFlight = 4;

struct ListedPlaylist {
    SongListRow row;
    // Entries left out as unreadable.
    qint64 unreadable = 0;
};

// One playlist of the listing: its row from the listing itself, then every entry with one
// request (a page size of 1 would keep only the first entry of servers that page playlists).
// The row is written while the entries travel: behind a copy's song pages each write waits.
QCoro::Task<ListedPlaylist> syncListedPlaylist(std::shared_ptr<MusicService> client, Playlist playlist)
{
    ListedPlaylist listed{SongListRow::fromServer(playlist)};
    SongListRow& row = listed.row;
    QCoro::Task<qint64> rowSaved = saveSongList(row);
    if (client->server().directMode) {
        co_await std::move(rowSaved);
        co_return listed;
    }
    std::optional<PagedResult<SongRow>> entries;
    std::exception_ptr error;
    try {
        entries = co_await songsInPlaylist(client, playlist.itemId, row.name, 0, SortType::idAsc);
    } catch (...) {
        error = std::current_exception();
    }
    // Awaited however the entries went: the write must end before this frame goes.
    co_await std::move(rowSaved);
    if (error)
        std::rethrow_exception(error);
    listed.unreadable = entries->unreadable;
    if (row.songCount == 0) {
        row.songCount = entries->items.size();
        co_await saveSongList(row);
    }
    co_return listed;
}

qint64 serverSongCount(const ServerConfig& server)
{
    if (server.info && server.info->scanStatus && server.info->scanStatus->count)
        return *server.info->scanStatus->count;
    return 0;
}

// What one walk over the song pages found.
struct SongWalk {
    int firstPage = 1;
    // The first page of the walk not known to be stored whole (short, or with unreadable songs).
    std::optional<int> stuckAt;
    qint64 unreadable = 0;
    // The ids of the songs left out that had one: their rows stay as they are.
    QStringList unreadableIds;
    qint64 songs = 0;
};

// Song passes asked for ahead of the one being read: a server answers one request after another,
// so the next request waits there while this reply travels and is read.
constexpr std::size_t kSongPassesAhead = 2;

// Reads the song pages from `page` on until the server has no more, handing each pass to the
// writer with the position a later run may start from once it is committed. Later passes are
// asked for before this one is written: the next one always, one more while the server's song
// count (when it tells one) says it holds songs; the cancel test comes before each request, and
// a cancel drops the passes asked for after this one. `firstSongsRead` is called once the
// first songs are handed to the writer.
QCoro::Task<> walkSongPages(LibrarySyncService& service, std::shared_ptr<MusicService> client, int page,
                            SongPageWriter& writer, SongWalk& walk, std::function<void()> firstSongsRead = {})
{
    const int pageSize = service.pageSize;
    const qint64 expected = serverSongCount(client->server());
    std::deque<QCoro::Task<SyncPass<Song>>> ahead;
    int asked = page;
    bool cancelled = false;
    // False once cancelled.
    const auto askAhead = [&] {
        while (ahead.size() < kSongPassesAhead && asked <= kMaxServerPages) {
            if (!ahead.empty() && expected > 0 && qint64(asked - 1) * pageSize >= expected)
                break;
            cancelled = cancelled || isCancelled(service);
            if (cancelled)
                return false;
            ahead.push_back(fetchSongPage(service, client, asked));
            asked += 2;
        }
        return true;
    };
    std::exception_ptr error;
    try {
        std::optional<QString> previousFirst;
        askAhead();
        while (!ahead.empty()) {
            QCoro::Task<SyncPass<Song>> front = std::move(ahead.front());
            ahead.pop_front();
            SyncPass<Song> pass = co_await std::move(front);
            // A pass of songs that could none be read is no end of the list.
            if ((pass.items.isEmpty() && pass.unreadable == 0)
                || (!pass.items.isEmpty()
                    && repeatsPreviousPass(pass, previousFirst, [](const Song& s) { return s.id; },
                                           QStringLiteral("syncSongs"), page)))
                break;
            const bool capped = pass.hasMore && page + 2 > kMaxServerPages;
            const bool more = pass.hasMore && !capped && askAhead();
            if (!walk.stuckAt && pass.wholePages < 2)
                walk.stuckAt = page + pass.wholePages;
            walk.unreadable += pass.unreadable;
            walk.unreadableIds += pass.unreadableIds;
            walk.songs += pass.items.size();
            const bool songsRead = !pass.items.isEmpty();
            co_await writer.add(std::move(pass.items), walk.stuckAt.value_or(page + 2));
            if (songsRead && firstSongsRead)
                std::exchange(firstSongsRead, {})();
            postTaskEvent(BackgroundTaskType::loadingSong, true,
                          syncProgressText(BackgroundTaskType::loadingSong, qint64(page) * pageSize + pageSize));
            page += 2;
            if (capped)
                logPageCapReached(QStringLiteral("syncSongs"));
            if (!more)
                break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Nothing may still run on what the caller owns.
    for (QCoro::Task<SyncPass<Song>>& task : ahead) {
        try {
            co_await std::move(task);
        } catch (...) {
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// The server's library change mark; none when it has none or the request failed.
QCoro::Task<std::optional<QString>> currentChangeMark(MusicService& client, std::optional<QString> known)
{
    try {
        co_return co_await client.libraryChangeMark(std::move(known));
    } catch (...) {
        logWarning(QStringLiteral("Library change mark: ") + maskSecrets(describeError(std::current_exception())));
    }
    co_return std::nullopt;
}

// Where the songs are in step, the playlists may not be: an edit on the server, or one cut off
// here before its answer, is told by none of the song counts. The listing is one request; only
// playlists that differ from the mirror bring on the playlist step.
QCoro::Task<> syncPlaylistsThatDiffer(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client)
{
    bool differ = false;
    try {
        const PagedResult<Playlist> listed = co_await client->getPlaylists(0);
        differ = co_await playlistsDifferFromMirror(client->rowSectionKey(), client->server().id(), listed.items);
    } catch (...) {
        logWarning(QStringLiteral("Playlist check: ") + maskSecrets(describeError(std::current_exception())));
    }
    if (!differ)
        co_return;
    logInfo(QStringLiteral("The server's playlists differ from the ones held: synchronising them"));
    co_await syncPlaylists(service, syncId, client);
    appEventBus().fire(SongListChangedEvent{});
}

QCoro::Task<> runSteps(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client, bool force)
{
    // The check that started this sync has just read the status; a sync the user asks for reads it anew.
    if (!client->takeStatusReadByCheck() || force)
        co_await refreshServerStatus(client);
    const ServerConfig& server = client->server();
    if (server.directMode) {
        logInfo(QStringLiteral("服务器状态同步完成"));
        co_return;
    }
    const qint64 serverCount = serverSongCount(server);
    const QString section = client->rowSectionKey();
    const qint64 localCount = co_await countSongsOfSection(section, server.id());
    logInfo(QStringLiteral("服务器歌曲数量：%1，本地歌曲数量：%2").arg(serverCount).arg(localCount));

    // The count is optional: none (or 0) over an empty library says nothing, so look.
    const bool countUnknown = serverCount <= 0 && localCount == 0;
    SyncPhases phases = co_await SyncPhases::load(server.id(), section);
    const bool resuming = phases.unfinished() && !force;
    // The counts decide whether to look; where they cannot (no count, or equal ones), the
    // server's change mark does.
    const std::optional<QString> storedMark = storedLibraryChangeMark(server.id(), section);
    const std::optional<QString> changeMark = co_await currentChangeMark(*client, storedMark);
    // The first mark seen is taken as the mirror's state: later starts compare with it.
    if (changeMark && !storedMark)
        storeLibraryChangeMark(server.id(), section, *changeMark);
    const bool countsDiffer = serverCount > 0 && serverCount != localCount;
    const bool incremental = GlobalSettings::instance().dataFetch.incrementalSync;
    if (!force && !resuming && localCount > 0) {
        // A mirror that differs from the server is read whole again: each song that changed is
        // written and each the server no longer lists goes. Only new songs at the end of the
        // list, where an incremental sync looks, are fetched without that walk.
        if (countsDiffer && (localCount > serverCount || !incremental)) {
            logInfo(QStringLiteral("The mirror holds %1 songs where the server lists %2: reading the server's list again")
                        .arg(localCount)
                        .arg(serverCount));
            force = true;
        } else if (!countsDiffer && libraryChangeMarkMoved(storedMark, changeMark)) {
            logInfo(QStringLiteral("The library changed on the server: synchronising it again"));
            force = true;
        }
    }
    if (!force && !resuming && !countUnknown && !countsDiffer) {
        logInfo(QStringLiteral("服务端歌曲数量少于本地歌曲数量，无需同步"));
        // The songs are in step; the playlists are not told by their count or the mark.
        co_await syncPlaylistsThatDiffer(service, syncId, client);
    } else {
        if (resuming) {
            QStringList before;
            for (const QString& phase : SyncPhases::all())
                if (phases.finished(phase))
                    before << phase;
            logInfo(QStringLiteral("Finishing an interrupted synchronisation (finished before: %1)")
                        .arg(before.isEmpty() ? QStringLiteral("none") : before.join(QLatin1Char(','))));
        } else {
            co_await phases.begin();
        }
        // The album and artist steps read no song row. In an incremental sync from a server
        // that lists its songs, they run beside the song step: each reads its stored rows beside
        // the database's worker and asks for its first page once the song pages are read, so
        // their pages travel and are compared while the songs' last commit runs (their writes
        // queue behind it). The playlists wait for the songs there, as their entries are song
        // rows; a first copy's playlists are read while its song pages are (see below).
        // Once the song step is done, the list steps run together: their requests and pages
        // travel while the others write (and, after a first copy, while the song indexes are
        // built). A re-walk keeps them one after the other, so their rows do not add to the
        // peak of a walk's end, and so does a server whose songs the album step reads (it
        // replaces the section's songs, the playlists' entries among them).
        const bool listsTogether = !(force && localCount > 0) && listsAllSongs(*client);
        std::optional<QCoro::Task<>> albumsBeside;
        std::optional<QCoro::Task<>> artistsBeside;
        std::optional<QCoro::Task<>> playlistsBeside;
        bool listsStarted = false;
        const auto startListsBeside = [&] {
            if (!listsTogether || std::exchange(listsStarted, true))
                return;
            const auto due = [&](const char* phase) { return !(resuming && phases.finished(QLatin1String(phase))); };
            if (!albumsBeside && due("albums"))
                albumsBeside.emplace(syncAlbums(service, syncId, client));
            if (!artistsBeside && due("artists"))
                artistsBeside.emplace(syncArtists(service, syncId, client));
            if (!playlistsBeside && due("playlists"))
                playlistsBeside.emplace(syncPlaylists(service, syncId, client));
        };
        QPromise<bool> songPagesRead;
        songPagesRead.start();
        bool songPagesTold = false;
        const auto tellSongPagesRead = [&](bool go) {
            if (std::exchange(songPagesTold, true))
                return;
            songPagesRead.addResult(go);
            songPagesRead.finish();
        };
        const auto songs = [&] {
            // The walk over a held mirror is short, and its stored rows are read meanwhile. A
            // first copy's lists would only wait for its index build, and a re-walk holds every
            // song's id and pages of rows at its end: there the other lists follow the songs, so
            // their rows do not add to that peak.
            if (localCount > 0 && !force && listsAllSongs(*client)) {
                if (!(resuming && phases.finished(QStringLiteral("albums"))))
                    albumsBeside.emplace(syncAlbums(service, syncId, client, songPagesRead.future()));
                if (!(resuming && phases.finished(QStringLiteral("artists"))))
                    artistsBeside.emplace(syncArtists(service, syncId, client, songPagesRead.future()));
            }
            // A first copy's playlists are read and written while its song pages are walked:
            // after the walk each of their writes would wait behind the copy's last move or one
            // of its index builds, which take longer the larger the library. They start once the
            // copy has read songs, so a copy that fails at once still leaves an empty mirror; the
            // walk's rows of their entries' songs replace the ones they write.
            std::function<void()> firstSongsRead;
            if (listsTogether && localCount == 0 && !(resuming && phases.finished(QStringLiteral("playlists"))))
                firstSongsRead = [&] { playlistsBeside.emplace(syncPlaylists(service, syncId, client)); };
            return syncSongs(service, syncId, client, localCount, force, [&] { tellSongPagesRead(true); },
                             std::move(firstSongsRead));
        };
        // Each phase that finished is noted; one that was cut off (killed, failed, cancelled)
        // runs again at the next start.
        const std::pair<QString, std::function<QCoro::Task<>()>> steps[] = {
            {QStringLiteral("songs"), songs},
            {QStringLiteral("albums"),
             [&] { return albumsBeside ? takeTask(albumsBeside) : syncAlbums(service, syncId, client); }},
            {QStringLiteral("artists"),
             [&] { return artistsBeside ? takeTask(artistsBeside) : syncArtists(service, syncId, client); }},
            {QStringLiteral("playlists"),
             [&] { return playlistsBeside ? takeTask(playlistsBeside) : syncPlaylists(service, syncId, client); }},
        };
        // A copy or a re-walk reads little back: the list-sized page cache would only fill
        // with pages nobody asks for again. Rows added to a held mirror go into its indexes at
        // random places: the index pages they touch had better stay in the cache than go out
        // to the WAL in the middle of the commit and be read back.
        if (localCount > 0 && !force)
            co_await useInsertPageCache();
        else
            co_await useWritePageCache();
        std::exception_ptr error;
        // The song step counts as finished once a first copy's rows are all in the table (a
        // later step that fails leaves it to the next start, which goes on from its position).
        bool songsFinished = false;
        try {
            for (const auto& [phase, step] : steps) {
                if (resuming && phases.finished(phase))
                    continue;
                const bool songStep = phase == QLatin1String("songs");
                if (!songStep)
                    startListsBeside();
                co_await step();
                tellSongPagesRead(true);
                // Items left unread keep their step open: the next start asks for them again.
                if (service.cancelled)
                    continue;
                if (!songStep && service.unreadable.value(phase) == 0)
                    co_await phases.markFinished(phase);
                else if (SongSyncPosition::load(server.id(), section).unreadable() == 0)
                    songsFinished = true;
            }
            co_await songBulkCopyBuilt();
            if (songsFinished)
                co_await phases.markFinished(QStringLiteral("songs"));
            co_await refreshListStatistics();
        } catch (...) {
            error = std::current_exception();
        }
        // Steps started beside a song step that failed stop before their first request, and
        // must end before this frame goes.
        tellSongPagesRead(false);
        co_await drainTask(albumsBeside);
        co_await drainTask(artistsBeside);
        co_await drainTask(playlistsBeside);
        try {
            co_await settleSongBulkCopy();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
        co_await useListPageCache();
        // The pages, rows and page cache of this sync are freed across the pool's threads and
        // the database thread; the next sync should find that memory given back, not pile on it.
        co_await onWorker(&releaseFreedMemory);
        if (error)
            std::rethrow_exception(error);
        if (changeMark && !service.cancelled)
            storeLibraryChangeMark(server.id(), section, *changeMark);
        // A list open meanwhile shows what the sync brought.
        appEventBus().fire(SongListChangedEvent{});
    }
    logInfo(QStringLiteral("服务器数据同步完成"));
}

} // namespace

QString newSyncId(int length) { return randomAlnum(length); }

QCoro::Task<> syncLibrary(LibrarySyncService& service, std::shared_ptr<ServerConfig> server, bool force)
{
    MusicServiceManager& manager = musicServiceManager();
    if (!server && manager.configuration())
        server = currentServerInConfig(*manager.configuration());
    std::shared_ptr<MusicService> client = server && server->client ? server->client : manager.currentMusicServer();
    if (!server || !client) {
        logWarning(QStringLiteral("未选择服务器或服务器未连接"));
        co_return;
    }
    if (service.syncId || !isNetworkUsable()) {
        logWarning(QStringLiteral("同步数据任务正在进行或当前处于离线模式"));
        co_return;
    }
    service.cancelled = false;
    service.unreadable.clear();
    const QString syncId = newSyncId(10);
    service.syncId = syncId;
    postTaskEvent(BackgroundTaskType::loadingData, true);

    std::exception_ptr error;
    LibrarySyncEndedEvent ended{server->id()};
    {
        // Cleared however the steps end, also when this frame is destroyed without resuming.
        // A sign-in meanwhile may have let another synchronisation start: leave its id alone.
        struct Running {
            LibrarySyncService& service;
            QString syncId;
            ~Running()
            {
                if (service.syncId == syncId)
                    service.syncId.reset();
                postTaskEvent(BackgroundTaskType::loadingData, false);
            }
        } running{service, syncId};
        const qint64 unreadableBefore = unreadableItemCount();
        try {
            co_await runSteps(service, syncId, client, force);
        } catch (...) {
            error = std::current_exception();
        }
        ended.unreadableItems = unreadableItemCount() - unreadableBefore;
        if (ended.unreadableItems > 0)
            logWarning(QStringLiteral("Synchronisation skipped %1 unreadable item(s)").arg(ended.unreadableItems));
    }
    ended.serverDidNotAnswer = serverDidNotAnswer(error);
    ended.failed = bool(error);
    if (error)
        ended.failure = maskSecrets(describeError(error));
    appEventBus().fire(ended);
    if (error) {
        logError(QStringLiteral("同步数据失败：") + ended.failure);
        std::rethrow_exception(error);
    }
}

QCoro::Task<SyncPass<Song>> fetchSongPage(LibrarySyncService& service, std::shared_ptr<MusicService> client, int page)
{
    SongQuery query;
    query.pageSize = service.pageSize;
    // Oldest first while resuming, so the songs added since the last run are on the pages not yet held.
    query.sortOptions = {GlobalSettings::instance().dataFetch.incrementalSync ? SortOption{Sort::recentAdd, false}
                                                                            : SortOption{Sort::title, true}};
    SongQuery next = query;
    query.page = page;
    next.page = page + 1;
    co_return co_await joinPass(client->getSongs(query), client->getSongs(next));
}

QCoro::Task<SyncPass<Album>> fetchAlbumPage(LibrarySyncService& service, std::shared_ptr<MusicService> client, int page)
{
    AlbumQuery query;
    query.pageSize = service.pageSize;
    query.sortOptions = {SortOption{Sort::recentAdd, true}};
    AlbumQuery next = query;
    query.page = page;
    next.page = page + 1;
    try {
        co_return co_await joinPass(client->getAlbums(query), client->getAlbums(next));
    } catch (...) {
        logError(QStringLiteral("获取专辑数据失败：") + maskSecrets(describeError(std::current_exception())));
        throw;
    }
}

QCoro::Task<> syncSongs(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                        qint64 localCount, bool force, std::function<void()> pagesRead,
                        std::function<void()> firstSongsRead)
{
    if (!listsAllSongs(*client)) {
        logWarning(QStringLiteral("服务器不支持直接获取歌曲数据"));
        co_return;
    }
    logInfo(withId("同步歌曲数据中(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingSong, true, syncProgressText(BackgroundTaskType::loadingSong, 0));
    const QString section = client->rowSectionKey();
    const QString serverId = client->server().id();
    // An empty section is a first copy: the list indexes are built once at its end. A forced
    // sync over a held mirror reads every page but writes only the rows that changed, then
    // drops the songs the server no longer lists; so does one that such a walk left unfinished.
    const bool bulkCopy = localCount == 0;
    SongSyncPosition position = SongSyncPosition::load(serverId, section);
    SyncPhases phases = co_await SyncPhases::load(serverId, section);
    bool rewalk = localCount > 0 && (force || phases.rewalking());
    bool bulkCopyBegun = false;
    const auto kept = std::make_shared<KeptSongs>();
    SongPageWriter writer(service.rowsPerCommit, std::nullopt);
    writer.setCommitHook([&position](int next) { position.save(next, 0); });
    // A copy or a re-walk writes each page as it comes. Rows added to a held mirror gather
    // (up to rowsPerCommit): its indexes take them at random places, and an index page they
    // touch is then written once rather than once per commit.
    writer.setWritingWhenIdle(bulkCopy || rewalk);
    SongWalk walk;
    const qint64 unreadableBefore = unreadableItemCount();
    std::exception_ptr error;
    try {
        int page = 1;
        // Recorded first, so a kill from here on starts the next run from the top.
        if (rewalk) {
            position.save(1, 0);
            co_await phases.setRewalking(true);
            writer.setKeepingSongs(kept);
        } else if (force) {
            position.save(1, 0);
            co_await deleteFoldersOfSection(section, serverId);
        } else if (localCount > 0) {
            page = position.nextPage();
        }
        if (bulkCopy) {
            const SongBulkCopy copy = co_await beginSongBulkCopy(serverSongCount(client->server()));
            bulkCopyBegun = true;
            writer.setRowWrites(copy.writes, copy.rowsPerMove);
        }
        walk.firstPage = page;
        co_await walkSongPages(service, client, page, writer, walk, bulkCopy ? std::move(firstSongsRead) : nullptr);
        if (pagesRead && !service.cancelled)
            pagesRead();
        // Songs added in the middle of the server's list, or gone from it, move the ones held
        // to other pages: the pages after the position do not tell them, so the list is read
        // again whole, and what it no longer holds goes.
        if (page > 1 && !service.cancelled && walk.unreadable == 0) {
            const qint64 serverCount = serverSongCount(client->server());
            co_await writer.finish();
            if (serverCount > 0 && co_await countSongsOfSection(section, serverId) != serverCount) {
                logInfo(QStringLiteral("The server's song list changed before the recorded position; reading it again from the first page"));
                rewalk = true;
                position.save(1, 0);
                co_await phases.setRewalking(true);
                writer.setKeepingSongs(kept);
                walk = SongWalk{};
                co_await walkSongPages(service, client, 1, writer, walk);
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The whole passes before a fault are kept, as a kill keeps what was committed: the next
    // run goes on from the recorded position.
    try {
        co_await writer.finish();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    // Only a walk that met every song knows which ones are gone: the songs it could not read keep
    // their rows, and where one had no id to tell it by, nothing goes.
    const bool everySongMet = walk.unreadable == unreadableItemCount() - unreadableBefore
        && qint64(walk.unreadableIds.size()) >= walk.unreadable;
    if (rewalk && !error && !service.cancelled && everySongMet) {
        try {
            co_await KeptSongs::deleteNotKept(kept, section, serverId, walk.unreadableIds);
            co_await phases.setRewalking(false);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (bulkCopyBegun) {
        try {
            co_await endSongBulkCopy();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error) {
        postTaskEvent(BackgroundTaskType::loadingSong, false);
        std::rethrow_exception(error);
    }
    if (service.cancelled) {
        postTaskEvent(BackgroundTaskType::loadingSong, false);
        co_return;
    }
    // A reader that does not count what it left out is still seen in the process's count: then
    // nothing this walk read is known whole.
    const qint64 unreadable = std::max(walk.unreadable, unreadableItemCount() - unreadableBefore);
    int next = position.nextPage();
    if (unreadable > walk.unreadable)
        next = std::min(next, walk.firstPage);
    position.save(next, unreadable);
    if (unreadable > 0)
        logWarning(QStringLiteral("Songs read: %1; %2 could not be read and are asked for again at the next start")
                       .arg(walk.songs)
                       .arg(unreadable));
    logInfo(withId("歌曲数据同步完成(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingSong, false);
}

QCoro::Task<> syncAlbums(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                         std::optional<QFuture<bool>> songPagesRead)
{
    const QString section = client->rowSectionKey();
    const QString serverId = client->server().id();
    const int pageSize = service.pageSize;
    const bool songsByAlbum = !listsAllSongs(*client);
    ListedRows listed(kAlbumTable, section, serverId);
    // Where the songs come album by album, the section's songs that no album brought go at the end.
    const auto keptSongs = std::make_shared<KeptSongs>();
    UnreadableItems unreadable;
    UnreadableItems unreadableSongs;
    try {
        if (songPagesRead) {
            co_await listed.begin();
            if (!co_await *songPagesRead)
                co_return;
        }
        logInfo(withId("同步专辑数据中(id: ", syncId));
        postTaskEvent(BackgroundTaskType::loadingAlbum, true, syncProgressText(BackgroundTaskType::loadingAlbum, 0));
        // The next pass travels while this one is written; where each pass also asks for its
        // albums' songs, the passes go one after the other.
        std::optional<QCoro::Task<SyncPass<Album>>> next;
        std::exception_ptr error;
        bool cancelled = false;
        try {
            int page = 1;
            std::optional<QString> previousFirst;
            cancelled = isCancelled(service);
            if (!cancelled)
                next = fetchAlbumPage(service, client, page);
            // Queued behind the song indexes a first copy builds: the first pass travels meanwhile.
            if (!songPagesRead)
                co_await listed.begin();
            while (next) {
                // A failed page raises here, before the clean-up: a fault never empties the mirror.
                SyncPass<Album> pass = co_await takeTask(next);
                unreadable.count += pass.unreadable;
                unreadable.ids += pass.unreadableIds;
                // A pass of albums that could none be read is no end of the list.
                if ((pass.items.isEmpty() && pass.unreadable == 0)
                    || (!pass.items.isEmpty()
                        && repeatsPreviousPass(pass, previousFirst, [](const Album& a) { return a.id; },
                                               QStringLiteral("syncAlbums"), page)))
                    break;
                const bool capped = pass.hasMore && page + 2 > kMaxServerPages;
                const bool another = pass.hasMore && !capped;
                if (another && !songsByAlbum) {
                    cancelled = isCancelled(service);
                    if (!cancelled)
                        next = fetchAlbumPage(service, client, page + 2);
                }
                // A thousand rows take the UI loop milliseconds to make: they are made beside it.
                auto [rows, tableRows] = co_await onWorker([albums = std::move(pass.items), syncId, songsByAlbum] {
                    QList<AlbumRow> made;
                    made.reserve(albums.size());
                    for (const Album& album : albums)
                        made.append(AlbumRow::fromServer(album, syncId));
                    QList<SqlRow> table = tableRowsOf(made);
                    // Only the album songs need them; freed here, not on the UI loop.
                    if (!songsByAlbum)
                        made = {};
                    return std::pair{std::move(made), std::move(table)};
                });
                co_await listed.save(std::move(tableRows));
                if (songsByAlbum) {
                    // The pass's songs in one commit, written only once every album of it answered.
                    SongPageWriter songs(std::numeric_limits<int>::max(), syncId);
                    songs.setKeepingSongs(keptSongs);
                    for (const AlbumRow& album : std::as_const(rows)) {
                        PagedResult<Song> albumSongs = co_await client->getAlbumSongs(album.id, 0);
                        unreadableSongs.add(albumSongs);
                        co_await songs.add(std::move(albumSongs.items));
                    }
                    co_await songs.finish();
                }
                postTaskEvent(BackgroundTaskType::loadingAlbum, true,
                              syncProgressText(BackgroundTaskType::loadingAlbum, qint64(page) * pageSize + pageSize));
                page += 2;
                if (capped)
                    logPageCapReached(QStringLiteral("syncAlbums"));
                if (!another)
                    break;
                if (songsByAlbum) {
                    cancelled = isCancelled(service);
                    if (!cancelled)
                        next = fetchAlbumPage(service, client, page);
                }
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Nothing may still run on what this step owns.
        co_await drainTask(next);
        if (error || cancelled) {
            // The passes read before the stop are kept.
            try {
                co_await listed.flush();
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
            if (error)
                std::rethrow_exception(error);
            co_return;
        }
        // Only a list met whole tells which albums (and songs) are gone: those it could not read
        // keep their rows, and where one had no id to tell it by, nothing goes.
        if (unreadable.allNamed())
            co_await listed.deleteNotListed(unreadable.ids);
        else
            co_await listed.flush();
        // An album not read leaves its songs unknown: none of the section's songs go then.
        if (songsByAlbum && unreadable.count == 0 && unreadableSongs.allNamed())
            co_await KeptSongs::deleteNotKept(keptSongs, section, serverId, unreadableSongs.ids);
        if (unreadable.count + unreadableSongs.count > 0)
            logWarning(QStringLiteral("Albums: %1 item(s) could not be read; what is held of them stays, and the next "
                                      "synchronisation asks for them again")
                           .arg(unreadable.count + unreadableSongs.count));
    } catch (...) {
        postTaskEvent(BackgroundTaskType::loadingAlbum, false);
        throw;
    }
    service.unreadable.insert(QStringLiteral("albums"), unreadable.count + unreadableSongs.count);
    logInfo(withId("专辑数据同步完成(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingAlbum, false);
}

namespace {

// A page of the server's artists: their rows are made beside the UI loop.
QCoro::Task<> saveArtistPage(ListedRows& listed, QList<Artist> artists, QString syncId)
{
    QList<SqlRow> rows = co_await onWorker([artists = std::move(artists), syncId] {
        QList<SqlRow> made;
        made.reserve(artists.size());
        for (const Artist& artist : artists)
            made.append(ArtistRow::fromServer(artist, syncId).toRow());
        return made;
    });
    co_await listed.save(std::move(rows));
}

} // namespace

QCoro::Task<> syncArtists(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client,
                          std::optional<QFuture<bool>> songPagesRead)
{
    ListedRows listed(kArtistTable, client->rowSectionKey(), client->server().id());
    if (songPagesRead) {
        co_await listed.begin();
        if (!co_await *songPagesRead)
            co_return;
    }
    logInfo(withId("同步歌手数据中(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingArtist, true, syncProgressText(BackgroundTaskType::loadingArtist, 0));
    const int pageSize = service.pageSize;
    std::exception_ptr error;
    UnreadableItems unreadable;
    try {
        if (!songPagesRead)
            co_await listed.begin();
        unreadable = co_await client->forEachArtistPage(pageSize, [syncId, &listed](QList<Artist> artists) {
            return saveArtistPage(listed, std::move(artists), syncId);
        });
    } catch (...) {
        error = std::current_exception();
    }
    try {
        // The pages read before a fault are kept. Only a list met whole tells which artists are
        // gone: those it could not read keep their rows, and where one had no id, nothing goes.
        if (error || !unreadable.allNamed())
            co_await listed.flush();
        else
            co_await listed.deleteNotListed(unreadable.ids);
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    if (error) {
        postTaskEvent(BackgroundTaskType::loadingArtist, false);
        std::rethrow_exception(error);
    }
    if (unreadable.count > 0)
        logWarning(QStringLiteral("Artists: %1 could not be read; what is held of them stays, and the next "
                                  "synchronisation asks for them again")
                       .arg(unreadable.count));
    service.unreadable.insert(QStringLiteral("artists"), unreadable.count);
    logInfo(withId("歌手数据同步完成(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingArtist, false);
}

QCoro::Task<> syncPlaylists(LibrarySyncService& service, QString syncId, std::shared_ptr<MusicService> client)
{
    if (!client)
        client = musicServiceManager().currentMusicServer();
    if (!client)
        co_return;
    if (service.syncId && syncId.size() == 6) {
        logWarning(QStringLiteral("同步歌单任务正在进行"));
        co_return;
    }
    logInfo(withId("同步歌单数据中(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingSongList, true, syncProgressText(BackgroundTaskType::loadingSongList, 0));
    qint64 unreadable = 0;
    try {
        const PagedResult<Playlist> playlists = co_await client->getPlaylists(0);
        unreadable = playlists.unreadable;
        QSet<QString> listedIds;
        for (const Playlist& playlist : playlists.items)
            listedIds.insert(playlist.itemId);
        // Only a listing met whole tells which playlists are gone: those it could not read keep
        // their rows and entries, and where one had no id to tell it by, nothing goes.
        if (playlists.unreadable == 0) {
            co_await deleteDroppedPlaylists(client->rowSectionKey(), client->server().id(), listedIds, false);
            co_await deleteSongListsOfSection(client->rowSectionKey(), client->server().id());
        } else if (qint64(playlists.unreadableIds.size()) >= playlists.unreadable) {
            for (const QString& id : playlists.unreadableIds)
                listedIds.insert(id);
            co_await deleteDroppedPlaylists(client->rowSectionKey(), client->server().id(), listedIds, true);
        }
        // Awaited in the listing's order, so the changes are told in that order.
        std::deque<QCoro::Task<ListedPlaylist>> running;
        qsizetype next = 0;
        qint64 done = 0;
        bool cancelled = false;
        std::exception_ptr error;
        try {
            for (;;) {
                while (!cancelled && running.size() < kPlaylistsInFlight && next < playlists.items.size()) {
                    cancelled = isCancelled(service);
                    if (!cancelled)
                        running.push_back(syncListedPlaylist(client, playlists.items[next++]));
                }
                if (running.empty())
                    break;
                QCoro::Task<ListedPlaylist> first = std::move(running.front());
                running.pop_front();
                const ListedPlaylist listed = co_await std::move(first);
                unreadable += listed.unreadable;
                appEventBus().fire(PlaylistChangedEvent{listed.row, OperationType::add});
                ++done;
                postTaskEvent(BackgroundTaskType::loadingSongList, true,
                              syncProgressText(BackgroundTaskType::loadingSongList, done));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Nothing may still run on what this step owns.
        for (QCoro::Task<ListedPlaylist>& task : running) {
            try {
                co_await std::move(task);
            } catch (...) {
            }
        }
        if (error)
            std::rethrow_exception(error);
        if (cancelled)
            co_return;
    } catch (...) {
        postTaskEvent(BackgroundTaskType::loadingSongList, false);
        throw;
    }
    if (unreadable > 0)
        logWarning(QStringLiteral("Playlists: %1 item(s) could not be read; the playlists and entries held stay, and "
                                  "the next synchronisation asks for them again")
                       .arg(unreadable));
    service.unreadable.insert(QStringLiteral("playlists"), unreadable);
    logInfo(withId("歌单数据同步完成(id: ", syncId));
    postTaskEvent(BackgroundTaskType::loadingSongList, false);
}

QCoro::Task<> syncPlaylist(LibrarySyncService&, QString playlistId, std::shared_ptr<MusicService> client)
{
    if (!client)
        client = musicServiceManager().currentMusicServer();
    if (!client)
        co_return;
    std::optional<SongListRow> row = co_await playlistDetailExt(client, playlistId);
    if (!row)
        co_return;
    if (!client->server().directMode) {
        const PagedResult<SongRow> first = co_await songsInPlaylist(client, playlistId, row->name, 1, SortType::idAsc);
        if (row->songCount == 0) {
            row->songCount = first.items.size();
            co_await saveSongList(*row);
        }
    }
    appEventBus().fire(PlaylistChangedEvent{*row, OperationType::add});
}

QCoro::Task<> clearLastPlaylist()
{
    GlobalSettings::instance().clearSavedPlayQueue();
    co_return;
}

} // namespace velorin
