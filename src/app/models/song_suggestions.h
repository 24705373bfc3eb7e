#pragma once

#include "base/event_bus.h"
#include "database/song_row.h"
#include "player/queue_item.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace velorin {

class PlayerService;

// Songs like the playing one and more of its artist, reloaded when another song plays. A load
// that brings no similar songs keeps the ones shown.
class SongSuggestions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
public:
    struct Lists {
        QList<SongRow> similarSongs;
        QList<SongRow> artistSongs;
    };
    // The lookup of the song-list pages for one song.
    using Load = std::function<QCoro::Task<Lists>(QueueItem song)>;

    SongSuggestions(PlayerService& player, EventBus& bus, Load load, QObject* parent = nullptr);

    const std::optional<QueueItem>& song() const { return m_song; }
    bool loading() const { return m_loading; }
    const QList<SongRow>& similarSongs() const { return m_lists.similarSongs; }
    const QList<SongRow>& artistSongs() const { return m_lists.artistSongs; }

    // A new current item: reloads only when its id differs (two absent items are the same).
    void follow(const std::optional<QueueItem>& item);

signals:
    void changed();

private:
    QCoro::Task<> reload(QueueItem song);
    void replaceRow(const SongRow& row);

    Load m_load;
    std::optional<QueueItem> m_song;
    bool m_loading = false;
    Lists m_lists;
    Subscription m_itemChanged;
};

} // namespace velorin
