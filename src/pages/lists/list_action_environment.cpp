/*
 * Wires the list actions to the program's own services, popups and router. Each entry is a small
 * function that looks up its target when called, not when the set is built, so a change of the
 * current server is seen by the next call. One shared set is created on first use and handed out
 * by reference.
 */
#include "pages/lists/list_action_environment.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/song_actions/song_star_actions.h"
#include "base/network_state.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/downloads/download_settings_controller.h"
#include "server/music_service_manager.h"

namespace velorin {

ListActionEnvironment ListActionEnvironment::programDefaults()
{
    ListActionEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.networkUsable = [] { return isNetworkUsable(); };
    // A coroutine: the caller is suspended until the dialog gives its answer.
    env.confirm = [](QString message) -> QCoro::Task<bool> {
        const QVariantMap properties{{QStringLiteral("title"), AppTexts::tips()},
                                     {QStringLiteral("message"), message},
                                     {QStringLiteral("confirmText"), AppTexts::confirm()},
                                     {QStringLiteral("confirmColor"), QStringLiteral("#F44336")}};
        const auto answer = co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("ConfirmDialog"), properties, true);
        // An empty answer counts as no, so only an explicit true lets the action go ahead.
        co_return answer && answer->toBool();
    };
    env.openDownloadPanel = [](QStringList songKeys) { showDownloadSettingsPanelForKeys(std::move(songKeys)); };
    env.openDeletePanel = [](QList<SongRow> songs) { showDeleteLocalFilesDialog(std::move(songs)); };
    env.openAddToPlaylist = [](QStringList itemIds) {
        PopupLayer::instance().show(QStringLiteral("AddToPlaylistPanel"), {{QStringLiteral("songs"), itemIds}});
    };
    env.unstarSongs = [](QStringList itemIds) -> QCoro::Task<bool> {
        co_return co_await setSongsStarred(false, std::move(itemIds), false);
    };
    env.reloadPlaylists = []() -> QCoro::Task<> { co_await ShellContext::instance().models().playlists().reloadPlaylists(); };
    env.leavePage = [] { AppRouter::instance().pop(); };
    return env;
}

ListActionEnvironment& listActionEnvironment()
{
    // The reference is to the one shared object, so replacing an entry changes it for everyone who
    // reads the set through this function.
    static ListActionEnvironment env = ListActionEnvironment::programDefaults();
    return env;
}

} // namespace velorin
