/*
 * Loads one artist's songs, has a worker pick out those at an unusual folder depth, and publishes
 * the result to the page's list model. Everything outside the class is reached through the
 * function set copied at construction. The artist has to be set before start(), because the load
 * reads its id. Page actions then name a song by its index in the published result.
 */
#include "pages/library_tools/unorganized_songs_controller.h"

#include "app/router/app_router.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "model/app_localizations.h"
#include "pages/library_tools/play_found_song.h"
#include "pages/library_tools/unorganized_songs.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "server/music_service_manager.h"

#include <QPointer>

namespace velorin {

UnorganizedSongsEnvironment UnorganizedSongsEnvironment::programDefaults()
{
    UnorganizedSongsEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    env.artistSongs = programArtistSongsReader();
    env.copy = copyToClipboard;
    env.play = [](QString rowKey) { return playFoundSong(std::move(rowKey)); };
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    return env;
}

UnorganizedSongsEnvironment& unorganizedSongsEnvironment()
{
    // Built on first use and handed out by reference; a change reaches only controllers
    // constructed afterwards, as each keeps its own copy.
    static UnorganizedSongsEnvironment env = UnorganizedSongsEnvironment::programDefaults();
    return env;
}

UnorganizedSongsController::UnorganizedSongsController(QObject* parent)
    : UnorganizedSongsController(unorganizedSongsEnvironment(), parent)
{
}

UnorganizedSongsController::UnorganizedSongsController(UnorganizedSongsEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_list(new UnorganizedSongList(this))
{
}

QString UnorganizedSongsController::title()
{
    return appLocalizations().pick(QStringLiteral("Unorganized Songs Detection"), QStringLiteral("未整理歌曲检测"));
}

QString UnorganizedSongsController::reminder()
{
    return appLocalizations().pick(
        QStringLiteral("After moving the song on the server, remember to manually synchronize the application data~"),
        QStringLiteral("移动服务端歌曲后，记得手动同步应用数据哦～"));
}

void UnorganizedSongsController::setArtistValue(const QVariant& value)
{
    // A value that holds no artist is ignored: the old artist stays and no signal is sent.
    if (value.canConvert<ArtistRow>()) {
        m_artist = value.value<ArtistRow>();
        emit artistChanged();
    }
}

void UnorganizedSongsController::start()
{
    // Later calls do nothing, so a page that calls this again does not load twice.
    if (m_started)
        return;
    m_started = true;
    spawn(loadUnorganizedSongs(), QStringLiteral("未整理歌曲检测"));
}

QCoro::Task<> UnorganizedSongsController::loadUnorganizedSongs()
{
    // The page may close during a wait, so after the waits members are touched only once this
    // pointer has been tested.
    QPointer<UnorganizedSongsController> self(this);
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    QList<SongRow> songs;
    m_loading = true;
    emit songsChanged();
    if (server && m_env.artistSongs) {
        try {
            songs = co_await m_env.artistSongs(server, m_artist.itemId);
        } catch (...) {
            // A failed read is logged and leaves the list empty; the code below still runs, so
            // loading ends either way.
            logError(QStringLiteral("读取歌手歌曲失败: ") + exceptionText(std::current_exception()));
        }
    }
    QList<SongRow> found = co_await onWorker([songs = std::move(songs)] { return findUnorganizedSongs(songs); });
    if (!self)
        co_return;
    m_songs = std::move(found);
    // Model and m_songs get the same rows in the same order, which lets a view's row index address
    // m_songs directly.
    m_list->setSongs(m_songs);
    m_loading = false;
    emit songsChanged();
}

void UnorganizedSongsController::copyPath(int index)
{
    if (index < 0 || index >= m_songs.size() || !m_songs[index].path || !m_env.copy)
        return;
    m_env.copy(*m_songs[index].path);
}

void UnorganizedSongsController::playUnorganizedSong(int index)
{
    if (index < 0 || index >= m_songs.size() || !m_env.play)
        return;
    spawn(m_env.play(m_songs[index].rowKey), QStringLiteral("播放未整理歌曲"));
}

void UnorganizedSongsController::openSongInfo(int index)
{
    if (index < 0 || index >= m_songs.size() || !m_env.push)
        return;
    // The info page is opened with the song's id, whereas playing uses its row key.
    m_env.push(AppRouter::locationOf(QStringLiteral("/song_info"), {{QStringLiteral("id"), m_songs[index].id}}));
}

} // namespace velorin
