#include "app/playlist_files/interrupted_import.h"

#include "app/playlist_files/m3u_import_record.h"
#include "app/playlist_files/m3u_import_texts.h"
#include "app/playlist_files/playlist_additions.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "components/toast/toasts.h"
#include "server/data/data_support.h"
#include "server/music_service.h"

#include <QScopeGuard>

namespace velorin {

QCoro::Task<> finishInterruptedM3uImport()
{
    // Checks reach the server often; one of them finishes it.
    static bool running = false;
    if (running || m3uImportRunning())
        co_return;
    running = true;
    const auto clear = qScopeGuard([] { running = false; });
    const std::optional<M3uImportRecord> record = co_await readM3uImportRecord();
    if (!record)
        co_return;
    const PlaylistFileEnvironment env = playlistFileEnvironment();
    // offline by choice: kept for a check that reaches the server with the network usable
    if (!env.networkUsable || !env.networkUsable())
        co_return;
    const qsizetype all = record->songIds.size();
    // How many songs the playlist holds of the import's, once the server has said.
    std::optional<qsizetype> reached;
    bool finished = false;
    try {
        const std::shared_ptr<MusicService> server = env.server ? env.server() : nullptr;
        const bool sameServer = server && scopeOf(*server).serverId == record->serverId
            && scopeOf(*server).sectionId == record->sectionId;
        if (sameServer && !record->playlistId.isEmpty()) {
            // The length says how far it got, the call cut short by the end included; a
            // playlist changed since then is left as it is.
            const std::optional<Playlist> playlist = co_await server->getPlaylist(record->playlistId);
            const qsizetype landed = playlist ? qsizetype(playlist->songCount - record->songsBefore) : -1;
            if (landed >= 0 && landed <= all) {
                reached = landed;
                {
                    LoadingGuard loading(M3uImportTexts::adding(landed, all), double(landed) / double(all));
                    finished = co_await addSongsInCalls(server, record->playlistId, record->songIds.mid(landed),
                                                        [&loading, &reached, landed, all](qsizetype added) {
                                                            reached = landed + added;
                                                            loading.update(M3uImportTexts::adding(landed + added, all),
                                                                           double(landed + added) / double(all));
                                                        });
                }
                // The start's own synchronisation may have read the playlist before these songs:
                // finished is said once the mirror holds what the server holds. That may take
                // the whole synchronisation, so the window stays free meanwhile.
                if (finished && env.syncPlaylistsAfterRunningSyncs)
                    co_await env.syncPlaylistsAfterRunningSyncs(server);
            }
        }
    } catch (...) {
        logError(QStringLiteral("继续导入歌单失败：") + exceptionText(std::current_exception()));
        finished = false;
    }
    co_await removeM3uImportRecord();
    if (!finished) {
        logWarning(QStringLiteral("歌单导入未完成：") + record->playlistName);
        if (env.tellInterruptedImport)
            env.tellInterruptedImport(M3uImportTexts::interruptedIncomplete(record->playlistName, reached, all));
        co_return;
    }
    logInfo(QStringLiteral("已继续完成歌单导入：") + record->playlistName);
    appEventBus().fire(SongListChangedEvent{});
    showSuccessToast(M3uImportTexts::interruptedFinished(record->playlistName));
}

} // namespace velorin
