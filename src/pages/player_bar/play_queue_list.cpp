/*
 * Mirrors the play queue as a flat list model. Signals about the queue, the current item and the
 * duration lead to reload(), which copies the ordered items into m_items, and the views read that
 * copy through data(). The current row is not stored with the copy but read from the live queue
 * when asked for. Taps and removals start coroutines on the controller and leave m_items alone;
 * the rows follow when a signal brings reload() round again.
 */
#include "pages/player_bar/play_queue_list.h"

#include "base/network_state.h"
#include "base/task.h"
#include "pages/player_bar/active_player.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace velorin {
namespace {

// Online, the first test settles it and the disk is not touched; the file is looked up in offline
// mode only.
bool playableNow(const QueueItem& item)
{
    return !NetworkState::instance().offlineMode() || QFileInfo::exists(item.cachedAudioPath());
}

} // namespace

PlayQueueList::PlayQueueList(QObject* parent)
    : PlayQueueList(PlayerService::instance(), {}, parent)
{
}

PlayQueueList::PlayQueueList(PlayerService& player, Playable playable, QObject* parent)
    : QAbstractListModel(parent)
    , m_player(player)
    , m_playable(playable ? std::move(playable) : Playable(playableNow))
{
    if (QueueControl* c = player.queueController())
        connect(c, &QueueControl::queueChanged, this, [this] { reload(); });
    connect(&player, &PlayerService::currentItemChanged, this, [this] { reload(); });
    connect(&player, &PlayerService::durationChanged, this, [this] { reload(); });
    reload();
}

PlayQueueController* PlayQueueList::controller() const
{
    // Null without a queue control or when it is of another kind. tap() and remove() then leave
    // the queue alone, while reload() can still list it through the base type.
    return qobject_cast<PlayQueueController*>(m_player.queueController());
}

void PlayQueueList::reload()
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    QList<QueueItem> items = q ? q->orderedItems() : QList<QueueItem>();
    // Compares ids by position, so [a, b] turning into [b, a] counts as a different list and
    // resets the model.
    const auto sameSongs = [&] {
        if (items.size() != m_items.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].id != m_items[i].id)
                return false;
        return true;
    };
    // The same songs in the same order (a song change, a new duration): the rows stay, so
    // the views keep their scroll position and focus.
    if (!items.isEmpty() && sameSongs()) {
        m_items = std::move(items);
        // The list is not empty here, so the last row is at least 0. No roles are named, which
        // marks them all as stale, the current mark included.
        emit dataChanged(index(0), index(int(m_items.size()) - 1));
        // Also the notify signal of currentIndex, so it must fire even when the count is the same.
        emit countChanged();
        return;
    }
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    emit countChanged();
}

int PlayQueueList::currentIndex() const
{
    const PlayQueue* q = m_player.queueController() ? m_player.queueController()->queue() : nullptr;
    return q && q->currentIndex ? *q->currentIndex : -1;
}

int PlayQueueList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PlayQueueList::data(const QModelIndex& index, int role) const
{
    // A view may still hold an index from before the queue shrank.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const QueueItem& item = m_items[index.row()];
    switch (role) {
    case TitleRole: return item.title;
    case ArtistRole: return item.artist;
    case CurrentRole: return index.row() == currentIndex();
    case PlayableRole: return m_playable(item);
    case ItemRole: return QVariant::fromValue(item);
    default: return {};
    }
}

QHash<int, QByteArray> PlayQueueList::roleNames() const
{
    return {{TitleRole, "title"}, {ArtistRole, "artist"}, {CurrentRole, "current"}, {PlayableRole, "playable"}, {ItemRole, "item"}};
}

double PlayQueueList::initialScrollOffset(double viewportHeight, double rowHeight, double bottomInset) const
{
    const int current = currentIndex();
    if (current < 0 || rowHeight <= 0)
        return 0;
    const int fitting = int(std::ceil(viewportHeight / rowHeight));
    double offset = rowHeight * current;
    // Near the end the row goes to the bottom. With a viewport of 400, rows of 60, an inset of 20
    // and 20 songs, 7 rows fit; row 18 gives 1080 - 360 + 20 = 740, while row 5 stays at the top
    // with 300.
    if (count() - current < fitting)
        offset = offset - rowHeight * (fitting - 1) + bottomInset;
    // never past either end of the list
    const double maxOffset = std::max(0.0, rowHeight * count() + bottomInset - viewportHeight);
    // The lower bound on maxOffset keeps the clamp's limits in order when the list is shorter than
    // the viewport.
    return std::clamp(offset, 0.0, maxOffset);
}

void PlayQueueList::tap(int row)
{
    if (row < 0 || row >= m_items.size() || !m_playable(m_items[row]))
        return;
    PlayerBackend* player = activePlayerOrNone(m_player);
    if (row == currentIndex()) {
        if (!player)
            return;
        // A DLNA player gets an explicit command chosen from its present state instead of a
        // toggle.
        if (m_player.currentPlayerType() == PlayerType::dlna)
            spawn(player->isPlaying() ? player->pause() : player->play(), QStringLiteral("播放/暂停"));
        else
            spawn(player->togglePlayPause(), QStringLiteral("播放/暂停"));
        return;
    }
    PlayQueueController* c = controller();
    if (!c)
        return;
    // The values go in as parameters, not captures: a coroutine keeps its parameters, but captures
    // would die with the temporary lambda at its first suspension.
    spawn([](QPointer<PlayQueueController> c, QPointer<PlayerBackend> p, int row) -> QCoro::Task<> {
        if (p)
            co_await p->pause();
        // Either object may be destroyed during an await, so the guarded pointers are tested again
        // after it.
        if (!c)
            co_return;
        co_await c->playAt(row);
        if (p)
            co_await p->play();
    }(c, player, row), QStringLiteral("播放队列切歌"));
}

void PlayQueueList::remove(int row)
{
    if (PlayQueueController* c = controller(); c && row >= 0 && row < m_items.size())
        spawn(c->removeFromQueue(row), QStringLiteral("从播放队列移除"));
}

} // namespace velorin
