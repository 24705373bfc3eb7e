/*
 * Creates or renames a playlist in one run: check the network and server, ask for the name, call
 * the server, show the result and start the synchronisation. An empty playlistId means create, any
 * other means rename. Each early exit answers false, and a dismissed dialog is the one that shows
 * no toast.
 */
#include "app/song_actions/playlist_actions.h"

#include "base/network_state.h"
#include "base/task.h"
#include "components/dialogs/auto_play_countdown.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "model/app_localizations.h"

namespace velorin {

QCoro::Task<bool> createOrRenamePlaylist(QString currentName, QString playlistId, QStringList songIds)
{
    // This pointer is held across the dialog, so the calls and the synchronisation below use the
    // same server even if the current one changes meanwhile.
    std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    if (!isNetworkUsable() || !server) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return false;
    }
    const bool rename = !playlistId.isEmpty();
    const AppLocalizations& texts = appLocalizations();
    const QString title = rename ? texts.pick(QStringLiteral("Rename Playlist"), QStringLiteral("重命名歌单"))
                                 : AppTexts::createPlaylist();
    const std::optional<QString> name = co_await showTextInputDialog(
        texts.pick(QStringLiteral("Please enter playlist name"), QStringLiteral("请输入歌单名")), currentName, title);
    // the dialog gives the name as typed, and never an empty or blank one
    if (!name)
        co_return false;

    bool done = false;
    try {
        if (rename) {
            done = co_await server->updatePlaylist(playlistId, PlaylistUpdate{*name, {}, {}});
        } else if (const std::optional<QString> created = co_await server->createPlaylist(*name)) {
            // The new id replaces the empty one, as both the adding of songs and the
            // synchronisation below need it. No id leaves done false; with songs given, the second
            // call must succeed too. A rename ignores songIds.
            playlistId = *created;
            done = songIds.isEmpty() || co_await server->updatePlaylist(playlistId, PlaylistUpdate{{}, songIds, {}});
        }
    } catch (const std::exception&) {
        done = false;
    }
    if (!done) {
        showErrorToast(AppTexts::operationFailed());
        co_return false;
    }
    showSuccessToast(AppTexts::operationSuccessful());
    // the stored row follows in its own time; the caller goes on at once
    spawn(syncPlaylist(librarySyncService(), playlistId, server), QStringLiteral("同步歌单"));
    co_return true;
}

} // namespace velorin
