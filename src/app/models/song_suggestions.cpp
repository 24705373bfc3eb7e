/*
 * Keeps two song lists in step with the player's current item. follow() stores the new song and
 * spawns reload(), a coroutine that awaits the injected lookup and installs its result only if
 * that song is still the current one. Library change events go through replaceRow() instead, which
 * patches rows in place without a new lookup.
 */
#include "app/models/song_suggestions.h"

#include "base/task.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"

#include <QPointer>

namespace velorin {

SongSuggestions::SongSuggestions(PlayerService& player, EventBus& bus, Load load, QObject* parent)
    : QObject(parent), m_load(std::move(load))
{
    // An item that is already current is taken up here, without waiting for the next signal.
    if (const QueueControl* controller = player.queueController())
        follow(controller->currentItem());
    connect(&player, &PlayerService::currentItemChanged, this, &SongSuggestions::follow);
    m_itemChanged = bus.on<LibraryItemChangedEvent>(this, [this](const LibraryItemChangedEvent& e) {
        if (e.song)
            replaceRow(*e.song);
    });
}

void SongSuggestions::follow(const std::optional<QueueItem>& item)
{
    const QString oldId = m_song ? m_song->id : QString();
    const QString newId = item ? item->id : QString();
    // Presence is compared as well as the id, so no item and an item with an empty id stay
    // distinct.
    if (bool(m_song) == bool(item) && oldId == newId)
        return;
    m_song = item;
    if (!item) {
        m_lists = {};
        emit changed();
        return;
    }
    if (m_load)
        spawn(reload(*item), QStringLiteral("加载相似歌曲"));
}

QCoro::Task<> SongSuggestions::reload(QueueItem song)
{
    // The object may be destroyed while the lookup is awaited, so members are touched afterwards
    // only once this pointer has been checked.
    QPointer<SongSuggestions> self(this);
    m_loading = true;
    emit changed();
    Lists lists;
    try {
        lists = co_await m_load(song);
    } catch (...) {
        if (self) {
            m_loading = false;
            emit changed();
        }
        throw;
    }
    // a later song's load owns the lists now
    if (!self || !m_song || m_song->id != song.id)
        co_return;
    // No similar songs (none known, offline, or the server failed): the previous song's stay.
    if (lists.similarSongs.isEmpty())
        lists.similarSongs = std::move(m_lists.similarSongs);
    m_lists = std::move(lists);
    m_loading = false;
    emit changed();
}

void SongSuggestions::replaceRow(const SongRow& row)
{
    bool replaced = false;
    for (QList<SongRow>* list : {&m_lists.similarSongs, &m_lists.artistSongs}) {
        for (SongRow& existing : *list) {
            if (existing.rowKey == row.rowKey) {
                existing = row;
                replaced = true;
                // Ends the search in this list only, as the same row may also stand in the other
                // one.
                break;
            }
        }
    }
    if (replaced)
        emit changed();
}

} // namespace velorin
