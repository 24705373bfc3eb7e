/*
 * Feeds a list model from a SongSuggestions object. attach() picks the source, the source's
 * changed signal runs reload(), and setSongs() replaces all rows and then repairs the selection.
 * The source is held weakly, so after its destruction a reload gives an empty list. play() starts
 * a row's song through the player's queue as a spawned task.
 */
#include "pages/tv_now_playing/tv_similar_songs_list.h"

#include "app/models/song_suggestions.h"
#include "app/shell/shell_context.h"
#include "base/task.h"
#include "pages/now_playing/suggestion_actions.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"

#include <algorithm>

namespace velorin {

TvSimilarSongsList::TvSimilarSongsList(QObject* parent) : QAbstractListModel(parent)
{
    // the app-wide suggestions unless the page hands in its own first
    QMetaObject::invokeMethod(this, [this] {
        // Queued to the event loop, so a source set right after construction is already in place
        // when this test runs.
        if (!m_suggestions)
            attach(&ShellContext::instance().models().songSuggestions());
    }, Qt::QueuedConnection);
}

QObject* TvSimilarSongsList::suggestionsObject() const { return m_suggestions.data(); }

void TvSimilarSongsList::setSuggestionsObject(QObject* suggestions)
{
    // An object of another type casts to null, which detaches the present source and empties the
    // list.
    attach(qobject_cast<SongSuggestions*>(suggestions));
}

void TvSimilarSongsList::attach(SongSuggestions* suggestions)
{
    if (suggestions == m_suggestions)
        return;
    // Without this the former source would go on triggering reloads.
    disconnect(m_changed);
    m_suggestions = suggestions;
    if (suggestions)
        m_changed = connect(suggestions, &SongSuggestions::changed, this, &TvSimilarSongsList::reload);
    emit suggestionsChanged();
    reload();
}

void TvSimilarSongsList::reload()
{
    setSongs(m_suggestions ? m_suggestions->similarSongs() : QList<SongRow>{});
}

void TvSimilarSongsList::setSongs(const QList<SongRow>& songs)
{
    const int before = count();
    beginResetModel();
    m_songs = songs;
    endResetModel();
    if (count() != before)
        emit countChanged();
    // The id is compared with a remembered one that outlives an empty list: the same first song
    // before and after an empty update causes no rewind.
    if (!m_songs.isEmpty() && m_songs.first().id != m_firstSongId) {
        m_firstSongId = m_songs.first().id;
        setCurrentIndex(0);
        emit rewound();
    } else if (m_current >= count()) {
        // With card 7 selected, a list shrinking from 10 songs to 4 moves the selection to 3.
        setCurrentIndex(std::max(0, count() - 1));
    }
}

void TvSimilarSongsList::setCurrentIndex(int index)
{
    // For an empty list the upper bound is max(0, -1), so the index becomes 0 and never -1.
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (index == m_current)
        return;
    m_current = index;
    emit currentIndexChanged();
}

int TvSimilarSongsList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TvSimilarSongsList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    const SongRow& song = m_songs[index.row()];
    switch (role) {
    case ItemRole: return QVariant::fromValue(toQueueItem(song));
    case TitleRole: return song.title;
    default: return {};
    }
}

QHash<int, QByteArray> TvSimilarSongsList::roleNames() const
{
    return {{ItemRole, "item"}, {TitleRole, "title"}};
}

void TvSimilarSongsList::play(int index)
{
    if (index < 0 || index >= m_songs.size())
        return;
    auto* queue = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
    spawn(playSongFromList(queue, m_songs[index]), QStringLiteral("播放相似歌曲"));
}

} // namespace velorin
