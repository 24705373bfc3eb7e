/*
 * Keeps the playlists current in two ways: the end of a list-loading task triggers a full reload,
 * while a single changed playlist is merged by itemId. Each update of the list ends in changed().
 */
#include "app/models/playlists_model.h"

#include "base/task.h"
#include "model/background_task_event.h"
#include "server/sync/sync_events.h"

#include <QPointer>

namespace velorin {

PlaylistsModel::PlaylistsModel(EventBus& bus, Reload reload, QObject* parent)
    : QObject(parent), m_reload(std::move(reload))
{
    m_tasks = bus.on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) {
        if (e.type == BackgroundTaskType::loadingSongList && !e.running)
            spawn(reloadPlaylists(), QStringLiteral("加载歌单"));
    });
    m_playlistChanged = bus.on<PlaylistChangedEvent>(this, [this](const PlaylistChangedEvent& e) {
        onPlaylistChanged(e.playlist);
    });
}

void PlaylistsModel::setPlaylists(QList<SongListRow> playlists)
{
    m_playlists = std::move(playlists);
    emit changed();
}

QCoro::Task<> PlaylistsModel::reloadPlaylists()
{
    if (!m_reload)
        co_return;
    // The model may be destroyed while the reload is suspended, so its members are touched again
    // only after this pointer is checked.
    QPointer<PlaylistsModel> self(this);
    QList<SongListRow> rows = co_await m_reload();
    if (!self)
        co_return;
    setPlaylists(std::move(rows));
}

void PlaylistsModel::onPlaylistChanged(const SongListRow& row)
{
    for (SongListRow& existing : m_playlists) {
        if (existing.itemId == row.itemId) {
            // The songs already held are kept, whatever the incoming row carries; they are moved
            // out first because the assignment overwrites them.
            QList<SongRow> covers = std::move(existing.songs);
            existing = row;
            existing.songs = std::move(covers);
            emit changed();
            return;
        }
    }
    // a playlist made here (or found by a sync) shows at once, newest first
    m_playlists.prepend(row);
    emit changed();
}

} // namespace velorin
