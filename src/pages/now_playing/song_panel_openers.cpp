/*
 * Opens the popups of the now-playing views for one queue item. The song menu takes its row from
 * the database, the download and delete panels first ask the current server through
 * currentSongDetail, and the switch-lyrics dialog gets the queue item itself. Each opener is a
 * coroutine that takes its item by value, so the copy outlives the waits even if the player moves
 * on.
 */
#include "pages/now_playing/song_panel_openers.h"

#include "components/popup/popup_layer_controller.h"
#include "components/toast/toasts.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "pages/delete_local_files/delete_local_files_controller.h"
#include "pages/downloads/download_settings_controller.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"

namespace velorin {

SongPanelTypes& songPanelTypes()
{
    // One object for the whole program, made on the first call; a name written through the
    // returned reference is seen by later openers.
    static SongPanelTypes types;
    return types;
}

QCoro::Task<> openSongMenuById(std::optional<QueueItem> item)
{
    const QString type = songPanelTypes().songMenu;
    // Tested before the look-up, so an unset panel costs no database read.
    if (!item || type.isEmpty())
        co_return;
    const std::optional<SongRow> row = co_await songById(item->id);
    if (!row)
        co_return;
    co_await showPopupLayer(PopupLayer::instance(), type,
                            {{QStringLiteral("song"), QVariant::fromValue(*row)},
                             {QStringLiteral("removable"), false}});
}

namespace {

QCoro::Task<std::optional<SongRow>> currentSongDetail(std::optional<QueueItem> item)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    std::optional<SongRow> song;
    // With no item or no server the song stays empty and ends in the same error toast as a failed
    // look-up.
    if (item && server)
        song = co_await songDetailExt(server, item->itemId);
    if (!song)
        showErrorToast(appLocalizations().pick(QStringLiteral("Failed to get song info"), QStringLiteral("歌曲信息获取失败")));
    co_return song;
}

} // namespace

QCoro::Task<> downloadCurrentSong(std::optional<QueueItem> item)
{
    const std::optional<SongRow> song = co_await currentSongDetail(std::move(item));
    if (song)
        co_await openDownloadSettingsPanel({*song});
}

QCoro::Task<> deleteCurrentSong(std::optional<QueueItem> item)
{
    const std::optional<SongRow> song = co_await currentSongDetail(std::move(item));
    if (song)
        co_await openDeleteLocalFilesDialog({*song});
}

QCoro::Task<> openSwitchLyricsDialog(std::optional<QueueItem> item)
{
    if (!item) {
        showErrorToast(appLocalizations().pick(QStringLiteral("Current song does not exist"), QStringLiteral("当前歌曲不存在")));
        co_return;
    }
    const QString type = songPanelTypes().switchLyrics;
    if (type.isEmpty())
        co_return;
    co_await showPopupLayer(PopupLayer::instance(), type, {{QStringLiteral("item"), QVariant::fromValue(*item)}});
}

} // namespace velorin
