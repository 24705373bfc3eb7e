#pragma once

#include "base/event_bus.h"
#include "database/song_list_row.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace velorin {

// The user's playlists as the sidebar lists them.
class PlaylistsModel : public QObject {
    Q_OBJECT
public:
    // The library pages' reload of the playlists.
    using Reload = std::function<QCoro::Task<QList<SongListRow>>()>;

    PlaylistsModel(EventBus& bus, Reload reload, QObject* parent = nullptr);

    const QList<SongListRow>& playlists() const { return m_playlists; }
    void setPlaylists(QList<SongListRow> playlists);

    QCoro::Task<> reloadPlaylists();

signals:
    void changed();

private:
    void onPlaylistChanged(const SongListRow& row);

    Reload m_reload;
    QList<SongListRow> m_playlists;
    Subscription m_tasks;
    Subscription m_playlistChanged;
};

} // namespace velorin
