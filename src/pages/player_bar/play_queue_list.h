#pragma once

#include "player/queue_item.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velorin {

class PlayerService;
class PlayQueueController;

// The rows of the play-queue panel: the queue in play order, which row is current and which
// can play (offline, only songs with a local file). Taps and removals go to the controller.
class PlayQueueList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY countChanged)
public:
    enum Role { TitleRole = Qt::UserRole + 1, ArtistRole, CurrentRole, PlayableRole, ItemRole };
    using Playable = std::function<bool(const QueueItem&)>;

    explicit PlayQueueList(QObject* parent = nullptr);
    // `playable` defaults to: offline mode off, or the song's local audio file exists.
    PlayQueueList(PlayerService& player, Playable playable, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }
    int currentIndex() const;

    // The offset that shows the current row when the panel opens: at the top, or on the last
    // visible row near the end of the queue. 0 without a current row or a measured row.
    Q_INVOKABLE double initialScrollOffset(double viewportHeight, double rowHeight, double bottomInset) const;
    // The current row toggles play and pause; another playable row pauses, moves and plays.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void remove(int row);

signals:
    void countChanged();

private:
    void reload();
    PlayQueueController* controller() const;

    PlayerService& m_player;
    Playable m_playable;
    QList<QueueItem> m_items;
};

} // namespace velorin
