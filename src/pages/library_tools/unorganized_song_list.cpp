/*
 * Serves the stored songs to a view as a flat, read-only model, building each text when a role is
 * asked for and replacing the rows only as a whole.
 */
#include "pages/library_tools/unorganized_song_list.h"

#include "app/media_session/media_session_bridge.h"
#include "lyrics/date_time_format.h"

namespace velorin {

int UnorganizedSongList::rowCount(const QModelIndex& parent) const
{
    // A row has no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant UnorganizedSongList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    const SongRow& song = m_songs[index.row()];
    switch (role) {
    case TitleRole: return joinTitleArtist(song.title, song.album);
    case TimeRole: return song.createTime ? formatDateTime(*song.createTime) : QString();
    case PathRole: return song.path.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> UnorganizedSongList::roleNames() const
{
    return {{TitleRole, "songTitle"}, {TimeRole, "songTime"}, {PathRole, "songPath"}};
}

void UnorganizedSongList::setSongs(QList<SongRow> songs)
{
    // The swap sits between the reset calls so that views drop their old indexes.
    beginResetModel();
    m_songs = std::move(songs);
    endResetModel();
}

} // namespace velorin
