#include "pages/now_playing/song_panel_openers.h"

#include "components/popup/popup_layer_controller.h"
#include "components/toast/toasts.h"
#include "database/song_store.h"
#include "model/app_localizations.h"

namespace velorin {

SongPanelTypes& songPanelTypes()
{
    static SongPanelTypes types;
    return types;
}

QCoro::Task<> openSongMenuById(std::optional<QueueItem> item)
{
    const QString type = songPanelTypes().songMenu;
    if (!item || type.isEmpty())
        co_return;
    const std::optional<SongRow> row = co_await songById(item->id);
    if (!row)
        co_return;
    co_await showPopupLayer(PopupLayer::instance(), type,
                            {{QStringLiteral("song"), QVariant::fromValue(*row)},
                             {QStringLiteral("removable"), false}});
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
