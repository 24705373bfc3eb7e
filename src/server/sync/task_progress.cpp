/*
 * Fires background-task events on the application's event bus and builds the progress text they
 * may carry; building a text posts nothing.
 */
#include "server/sync/task_progress.h"

#include "base/event_bus.h"
#include "model/app_localizations.h"

namespace velorin {

// Whether the panel shows the event depends on the order of the enum: types placed before
// loadingData stay out, so moving values there changes the panel.
void postTaskEvent(BackgroundTaskType type, bool running, std::optional<QString> text)
{
    BackgroundTaskEvent event;
    event.type = type;
    event.running = running;
    event.active = true;
    event.count = 0;
    // the sync steps are what the background-task panel lists
    event.showInPanel = enumIndex(type) >= enumIndex(BackgroundTaskType::loadingData);
    event.text = text.value_or(QString());
    appEventBus().fire(event);
}

QString syncProgressText(BackgroundTaskType type, qint64 n)
{
    const AppLocalizations& texts = appLocalizations();
    // Each text ends in an open bracket that the last line closes: albums with 250 give "Syncing
    // album data (250)".
    QString start;
    switch (type) {
    case BackgroundTaskType::loadingSong:
        start = texts.pick(QStringLiteral("Syncing song data ("), QStringLiteral("正在同步歌曲数据 ("));
        break;
    case BackgroundTaskType::loadingAlbum:
        start = texts.pick(QStringLiteral("Syncing album data ("), QStringLiteral("正在同步专辑数据 ("));
        break;
    case BackgroundTaskType::loadingArtist:
        start = texts.pick(QStringLiteral("Syncing artist data ("), QStringLiteral("正在同步歌手数据 ("));
        break;
    case BackgroundTaskType::loadingSongList:
        start = texts.pick(QStringLiteral("Syncing playlist data ("), QStringLiteral("正在同步歌单数据 ("));
        break;
    // Returns here, as going on would give a bare "250)".
    default:
        return {};
    }
    return start + QString::number(n) + QLatin1Char(')');
}

} // namespace velorin
