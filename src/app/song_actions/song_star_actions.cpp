/*
 * Changes favourite stars and ratings on the server first, then brings the local side into line.
 * setSongsStarred collects the ids the server accepted and hands them to mirrorStars, which
 * updates the database rows, then the playing item, then announces the change.
 * toggleCurrentSongStarred is a thin layer over that path. rateSongOnServer goes its own way: it
 * fetches the song again after rating and announces the fetched row.
 */
#include "app/song_actions/song_star_actions.h"

#include "app/song_actions/run_server_action.h"
#include "base/event_bus.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/row_values.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/music_service_config.h"
#include "server/data/song_data.h"
#include "server/music_service_manager.h"

#include <QDateTime>

namespace velorin {

namespace {

// Writes the new marks of the songs the server took, and tells the pages and the player.
QCoro::Task<> mirrorStars(bool starred, QStringList itemIds, QString serverId, bool notify)
{
    if (itemIds.isEmpty())
        co_return;
    if (const auto db = appDatabase()) {
        for (const QString& id : itemIds) {
            // A set star is stored as the current time in text form, a cleared one as a null
            // value.
            const QVariant value = starred ? QVariant(toDateText(QDateTime::currentDateTime())) : QVariant();
            co_await dbUpdate(db, QStringLiteral("song"), {{QStringLiteral("starred"), value}},
                              QStringLiteral("server_id = ? AND item_id = ?"), {serverId, id});
        }
    }
    if (auto* controller = dynamic_cast<PlayQueueController*>(PlayerService::instance().queueController())) {
        // The playing song is announced again with its new mark and nothing else looked up anew:
        // its lyric and cover stay as they were found.
        std::optional<QueueItem> playing = controller->currentItem();
        if (playing && itemIds.contains(playing->itemId)) {
            // The item is a copy, so changing its mark alone would not reach the player;
            // playCurrent hands it back. Later reads of the current item, as in
            // toggleCurrentSongStarred, depend on this mark.
            playing->starred = starred;
            co_await controller->playCurrent(std::move(playing));
        }
    }
    // Without notify the rows and the playing item are still updated; just the events are left
    // out.
    if (!notify)
        co_return;
    appEventBus().fire(SongListChangedEvent{});
    LibraryItemChangedEvent changed;
    // Read after the updates above, so the announced rows carry the new marks.
    changed.songs = co_await songsByItemIds(itemIds, serverId);
    appEventBus().fire(std::move(changed));
}

} // namespace

std::shared_ptr<ServerConfig> currentServerConfig()
{
    MusicServiceConfig* config = musicServiceManager().configuration();
    return config ? currentServerInConfig(*config) : nullptr;
}

QCoro::Task<bool> setSongsStarred(bool starred, QStringList itemIds, bool notify)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    const std::shared_ptr<ServerConfig> config = currentServerConfig();
    const QString serverId = config ? config->id() : QString();
    if (!NetworkState::instance().isNetworkUsable() || !server) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return false;
    }

    QStringList changed;
    // An empty list can never count as changed, so it answers false.
    bool allChanged = !itemIds.isEmpty();
    {
        // Filled on the first pass when there is more than one song. The enclosing block ends its
        // life before the local updates begin.
        std::optional<LoadingGuard> overlay;
        const qsizetype count = itemIds.size();
        for (qsizetype i = 0; i < count; ++i) {
            if (count > 1) {
                // The number counts finished songs: three songs show 0/3, 1/3 and 2/3, with
                // progress 0, 0.33 and 0.67.
                const QString text = QString::number(i) + u'/' + QString::number(count);
                if (overlay)
                    overlay->update(text, double(i) / double(count));
                else
                    overlay.emplace(text, double(i) / double(count));
            }
            bool accepted = false;
            try {
                StarTarget target;
                target.starredSongId = itemIds.at(i);
                accepted = starred ? co_await server->star(target) : co_await server->unstar(target);
            } catch (...) {
                // a call that fails counts as refused; the overlay still goes
                accepted = false;
            }
            if (!accepted) {
                allChanged = false;
                // The first refusal ends the run. With songs A, B and C and B refused, changed
                // holds just A, C is never asked, and the answer is false.
                break;
            }
            changed.append(itemIds.at(i));
        }
    }

    // What the server took is mirrored even when a later song was refused.
    co_await mirrorStars(starred, changed, serverId, notify);
    if (!allChanged && notify)
        showPlainToast(AppTexts::operationFailed());
    co_return allChanged;
}

QCoro::Task<std::optional<SongRow>> rateSongOnServer(QString itemId, int rating)
{
    const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
    // Unlike setSongsStarred, this gives up without a toast.
    if (!NetworkState::instance().isNetworkUsable() || !server)
        co_return std::nullopt;
    const bool done = co_await runServerAction([server, itemId, rating]() -> QCoro::Task<> {
        RatingTarget target;
        target.songId = itemId;
        co_await server->setRating(rating, target);
    });
    if (!done)
        co_return std::nullopt;
    // A rating the server took still answers none, and fires no event, when the song cannot be
    // fetched afterwards.
    std::optional<SongRow> song = co_await songDetailExt(server, itemId, true);
    if (!song)
        co_return std::nullopt;
    LibraryItemChangedEvent changed;
    changed.song = *song;
    appEventBus().fire(std::move(changed));
    co_return song;
}

QCoro::Task<> toggleCurrentSongStarred()
{
    QueueControl* controller = PlayerService::instance().queueController();
    const std::optional<QueueItem> playing = controller ? controller->currentItem() : std::nullopt;
    if (!playing)
        co_return;
    // Refusals and the offline case show their own toasts inside setSongsStarred, so just success
    // is reported here.
    if (co_await setSongsStarred(!playing->starred, {playing->itemId}))
        showSuccessToast(AppTexts::operationSuccessful());
}

} // namespace velorin
