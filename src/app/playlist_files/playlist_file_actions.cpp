/*
 * Runs the import and export of playlist files from the file dialog to the closing toast. An
 * import reads the file, matches its entries to stored songs, creates or looks up the playlist,
 * adds the songs in calls and syncs the playlists. Around the server work it keeps a record on
 * disk, so that an import cut short by the program's end leaves a trace. Dialogs, server, network
 * state and sync are reached through a replaceable set of functions.
 */
#include "app/playlist_files/playlist_file_actions.h"

#include "app/playlist_files/m3u_import_record.h"
#include "app/playlist_files/m3u_import_texts.h"
#include "app/playlist_files/m3u_playlist.h"
#include "app/playlist_files/m3u_song_match.h"
#include "app/playlist_files/m3u_writer.h"
#include "app/playlist_files/playlist_additions.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/worker_task.h"
#include "base/network_state.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "server/auth/crypto_text.h"
#include "server/data/data_support.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "server/sync/playlists_after_sync.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

const QString kFilter = QStringLiteral("M3U (*.m3u *.m3u8)");

// A count and not a flag: imports can overlap while one waits, and the first to end must not
// report that none is running.
int g_importsRunning = 0;

std::optional<M3uPlaylist> readM3uFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readM3uText(file.readAll());
}

} // namespace

bool m3uImportRunning()
{
    return g_importsRunning > 0;
}

PlaylistFileEnvironment PlaylistFileEnvironment::programDefaults()
{
    PlaylistFileEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.networkUsable = [] { return isNetworkUsable(); };
    env.pickOpenFile = [](const QString& title) { return QFileDialog::getOpenFileName(nullptr, title, QString(), kFilter); };
    env.pickSaveFile = [](const QString& title, const QString& proposed) {
        return QFileDialog::getSaveFileName(nullptr, title, proposed, kFilter);
    };
    env.syncPlaylists = [](QString syncId, std::shared_ptr<MusicService> server) -> QCoro::Task<> {
        // The qualified name is needed, since inside this class the plain one finds the member of
        // the same name first.
        co_await velorin::syncPlaylists(librarySyncService(), syncId, server);
    };
    env.syncPlaylistsAfterRunningSyncs = [](std::shared_ptr<MusicService> server) -> QCoro::Task<> {
        co_await velorin::syncPlaylistsAfterRunningSyncs(librarySyncService(), appEventBus(), std::move(server));
    };
    env.tellInterruptedImport = [](const QString& message) {
        PopupLayer::instance().show(QStringLiteral("ConfirmDialog"),
                                    {{QStringLiteral("title"), AppTexts::tips()},
                                     {QStringLiteral("message"), message},
                                     {QStringLiteral("confirmText"), AppTexts::confirm()},
                                     {QStringLiteral("showCancel"), false}},
                                    true);
    };
    return env;
}

PlaylistFileEnvironment& playlistFileEnvironment()
{
    // Built at the first call and shared by reference, so a replaced function serves the imports
    // and exports started afterwards.
    static PlaylistFileEnvironment env = PlaylistFileEnvironment::programDefaults();
    return env;
}

QCoro::Task<bool> importM3uPlaylist(std::optional<QString> playlistId)
{
    // A copy, so that a change to the shared environment during one of the waits below does not
    // reach an import already under way.
    const PlaylistFileEnvironment env = playlistFileEnvironment();
    const std::shared_ptr<MusicService> server = env.server ? env.server() : nullptr;
    if (!server || !env.networkUsable || !env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return false;
    }
    const QString failed = M3uImportTexts::importFailed();
    LoadingGuard loading;
    const QString path = env.pickOpenFile ? env.pickOpenFile(pick("Import Playlist", "导入歌单")) : QString();
    if (path.isEmpty()) {
        showPlainToast(pick("No file selected", "未选择文件"));
        co_return false;
    }
    // a list of many thousand lines is read beside the UI loop
    const std::optional<M3uPlaylist> playlist = co_await onWorker([path] { return readM3uFile(path); });
    // None stands for a file that could not be opened as well as for one that is not UTF-8.
    if (!playlist) {
        logError(QStringLiteral("m3u文件读取失败：") + path);
        showErrorToast(failed);
        co_return false;
    }
    if (playlist->entries.isEmpty()) {
        showPlainToast(M3uImportTexts::noSongFound());
        co_return false;
    }

    // One pass over the section's songs beside the UI loop; the box counts the entries.
    const ServerScope scope = scopeOf(*server);
    const QList<std::optional<QString>> matched = co_await matchM3uEntries(
        scope.serverId, scope.sectionId, playlist->entries, [&loading](qsizetype done, qsizetype all) {
            // The reference to the loading box holds because it lives in this coroutine's frame
            // until after the await. The total is not 0 here, as an empty list has returned above.
            loading.update(M3uImportTexts::matching(done, all), double(done) / double(all));
        });
    QStringList ids;
    // Asked once, so that a long list with many misses builds no log texts when debug logging is
    // off.
    const bool logMisses = logLevelEnabled(LogLevel::debug);
    for (qsizetype i = 0; i < matched.size(); ++i) {
        if (matched[i]) {
            // The ids keep the order of the file, and a song listed twice is added twice.
            ids << *matched[i];
        } else if (logMisses) {
            const M3uEntry& entry = playlist->entries.at(i);
            logDebug(QStringLiteral("未找到歌曲：") + (entry.title.isEmpty() ? entry.path.value_or(QString()) : entry.title));
        }
    }
    logDebug(QStringLiteral("共匹配到") + QString::number(ids.size()) + QStringLiteral("首歌曲"));
    // Nothing found: the server is left as it was, without an empty playlist.
    if (ids.isEmpty()) {
        showPlainToast(M3uImportTexts::noSongFound());
        co_return false;
    }

    bool done = false;
    // Stays true for an existing playlist; it turns false only when the server gives no id for a
    // new one, and then nothing is added and the import ends as failed.
    bool created = true;
    ++g_importsRunning;
    // The count goes up before the record is first written and down when the coroutine ends, after
    // the record was removed. While this import's record is on disk, m3uImportRunning() is
    // therefore true. The guard also covers the early return of a failure.
    const auto running = qScopeGuard([] { --g_importsRunning; });
    try {
        M3uImportRecord record{scope.serverId, scope.sectionId, {}, playlistId.value_or(QString()), 0, {}};
        if (!playlistId) {
            // a "#PLAYLIST:" line with no name names nothing
            const bool named = playlist->name && !playlist->name->trimmed().isEmpty();
            record.playlistName = named ? *playlist->name : pick("New Playlist", "新建歌单");
            // an end before the playlist exists is told at the next start too
            co_await saveM3uImportRecord(record);
            const std::optional<QString> id = co_await server->createPlaylist(record.playlistName);
            created = id.has_value();
            record.playlistId = id.value_or(QString());
        } else {
            // where an interrupted import stood is told by the playlist's length
            const std::optional<Playlist> current = co_await server->getPlaylist(*playlistId);
            // Thrown to reach the handler below, so that this case is logged, clears the record
            // and shows the error like a failure of the server.
            if (!current)
                throw std::runtime_error("the playlist is not on the server");
            record.playlistName = current->name;
            // Read before the first song is added, as later it would count the import's own songs.
            // With 40 songs before and 140 afterwards, the first 100 of songIds have gone in, if
            // nothing else changed the playlist.
            record.songsBefore = current->songCount;
        }
        if (created) {
            record.songIds = ids;
            // Must be on disk before the first call: from here on songs reach the server, and the
            // record now holds the playlist's id and the full list. Its result is not looked at,
            // so a failed write does not stop the import.
            co_await saveM3uImportRecord(record);
            const qsizetype all = ids.size();
            done = co_await addSongsInCalls(server, record.playlistId, ids, [&loading, all](qsizetype added) {
                loading.update(M3uImportTexts::adding(added, all), double(added) / double(all));
            });
            // Runs after a refused call too, because the calls before it have already changed the
            // playlist on the server.
            if (env.syncPlaylists)
                co_await env.syncPlaylists(randomAlnum(6), server);
        }
    } catch (...) {
        logError(QStringLiteral("导入歌单失败：") + exceptionText(std::current_exception()));
        // Needed because the sync can throw after the songs were added, when done is already true.
        done = false;
    }
    // ended here, failed or not, the import was told
    co_await removeM3uImportRecord();
    if (!done) {
        showErrorToast(failed);
        co_return false;
    }
    appEventBus().fire(SongListChangedEvent{});
    showSuccessToast(M3uImportTexts::importSuccess());
    // Each matched entry gave one id, so the difference is the number of misses: 10 entries with 7
    // ids leave 3.
    if (const qsizetype skipped = playlist->entries.size() - ids.size(); skipped > 0)
        showWarningToast(M3uImportTexts::skipped(skipped, playlist->entries.size()));
    co_return true;
}

QCoro::Task<bool> exportM3uPlaylist(QString playlistName, QList<SongRow> songs)
{
    const PlaylistFileEnvironment env = playlistFileEnvironment();
    QString path = env.pickSaveFile ? env.pickSaveFile(pick("Export Playlist", "导出歌单"), playlistName + QStringLiteral(".m3u8"))
                                    : QString();
    // A dismissed dialog gives an empty path and ends the export without a message.
    if (path.isEmpty())
        co_return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix was lowered for the comparison, so "Mix.M3U" is kept, while "Mix" becomes
    // "Mix.m3u8" and "Mix.txt" becomes "Mix.txt.m3u8".
    if (suffix != QLatin1String("m3u") && suffix != QLatin1String("m3u8"))
        path += QStringLiteral(".m3u8");
    const bool written = writeM3uFile(playlistName, path, songs);
    if (written)
        showSuccessToast(pick("Export Success", "导出成功"));
    else
        showErrorToast(pick("Export Failed", "导出失败"));
    co_return written;
}

} // namespace velorin
