/*
 * Asks a music service for its playlists and their songs, blocking through runTask, so a failed
 * request reaches the test as the exception it threw.
 */
#include "support/server_playlists.h"

#include "support/run_task.h"

namespace velorin::test {

std::optional<QString> playlistIdNamed(const std::shared_ptr<MusicService>& server, const QString& name)
{
    // The first match wins when several playlists share the name, and no match gives no value.
    for (const Playlist& playlist : runTask(server->getPlaylists(0)).items)
        if (playlist.name == name)
            return playlist.itemId;
    return std::nullopt;
}

QList<Song> playlistSongs(const std::shared_ptr<MusicService>& server, const QString& playlistId)
{
    // A playlist of 60 songs comes back as 50, and the id and title lists built on this call are
    // cut the same way.
    return runTask(server->getPlaylistSongs(playlistId, 1, 50, {})).items;
}

QStringList playlistSongIds(const std::shared_ptr<MusicService>& server, const QString& playlistId)
{
    QStringList ids;
    for (const Song& song : playlistSongs(server, playlistId))
        ids << song.id;
    return ids;
}

QStringList playlistSongTitles(const std::shared_ptr<MusicService>& server, const QString& playlistId)
{
    QStringList titles;
    for (const Song& song : playlistSongs(server, playlistId))
        titles << song.title;
    return titles;
}

} // namespace velorin::test
