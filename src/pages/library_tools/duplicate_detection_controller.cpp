/*
 * Finds an artist's songs that share a title and offers them as a list of groups. start()
 * subscribes to deletions, then has the songs read and grouped on a worker; the result goes into
 * m_groups, and groupsChanged announces both the empty and the loading state. The artist must be
 * set before start(), since setting it does not load anything. Opening a group marks its row and
 * navigates with its song ids.
 */
#include "pages/library_tools/duplicate_detection_controller.h"

#include "app/router/app_router.h"
#include "base/app_events.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/worker_task.h"
#include "model/app_localizations.h"
#include "server/music_service_manager.h"

#include <QPointer>

namespace velorin {

DuplicateDetectionEnvironment DuplicateDetectionEnvironment::programDefaults()
{
    DuplicateDetectionEnvironment env;
    env.currentServer = [] { return musicServiceManager().currentMusicServer(); };
    // the groups show a title and a cover and hand on item ids: a whole row per song is not read
    env.artistSongs = programArtistSongOutlinesReader();
    env.push = [](const QString& location) { AppRouter::instance().push(location); };
    env.bus = &appEventBus();
    return env;
}

DuplicateDetectionEnvironment& duplicateDetectionEnvironment()
{
    static DuplicateDetectionEnvironment env = DuplicateDetectionEnvironment::programDefaults();
    return env;
}

DuplicateDetectionController::DuplicateDetectionController(QObject* parent)
    : DuplicateDetectionController(duplicateDetectionEnvironment(), parent)
{
}

// The list is a child of the controller and is not replaced later, which the CONSTANT groups
// property relies on.
DuplicateDetectionController::DuplicateDetectionController(DuplicateDetectionEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_groups(new DuplicateGroupList(this))
{
}

QString DuplicateDetectionController::title()
{
    return appLocalizations().pick(QStringLiteral("Duplicate Song Detection"), QStringLiteral("重复歌曲检测"));
}

void DuplicateDetectionController::setArtistValue(const QVariant& value)
{
    // A value that cannot become an artist is ignored, and the earlier artist stays.
    if (value.canConvert<ArtistRow>()) {
        m_artist = value.value<ArtistRow>();
        emit artistChanged();
    }
}

void DuplicateDetectionController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_env.bus)
        m_songsDeleted = m_env.bus->on<SongsDeletedEvent>(this, [this](const SongsDeletedEvent& event) {
            m_groups->removeSongs(event.songIds);
            emit groupsChanged();
        });
    spawn(fetchArtistSongsByRating(), QStringLiteral("重复歌曲检测"));
}

QCoro::Task<> DuplicateDetectionController::fetchArtistSongsByRating()
{
    QPointer<DuplicateDetectionController> self(this);
    const std::shared_ptr<MusicService> server = m_env.currentServer ? m_env.currentServer() : nullptr;
    QList<SongOutline> songs;
    m_loading = true;
    emit groupsChanged();
    // Without a server or a reader, songs stays empty, and the run still goes on to set an empty
    // list and clear the loading state.
    if (server && m_env.artistSongs) {
        try {
            songs = co_await m_env.artistSongs(server, m_artist.itemId);
        } catch (...) {
            // A failed read is only logged, so the page ends up with no groups instead of loading
            // forever.
            logError(QStringLiteral("读取歌手歌曲失败: ") + exceptionText(std::current_exception()));
        }
    }
    // a large artist is grouped off the UI thread
    QList<DuplicateGroup> groups =
        co_await onWorker([songs = std::move(songs)] { return groupSongsByNormalizedTitle(songs); });
    // The page may have closed during the awaits, so members are used again only past this check.
    if (!self)
        co_return;
    m_groups->setGroups(std::move(groups));
    m_loading = false;
    emit groupsChanged();
}

void DuplicateDetectionController::openDuplicateDetail(int row)
{
    if (row < 0 || row >= m_groups->groups().size())
        return;
    m_groups->markOpened(row);
    // removeSongs() may have shortened the group, so the ids are read at the moment of opening.
    // Ids a and b are passed on as a,b.
    const QString ids = m_groups->groups()[row].songIds.join(u',');
    if (m_env.push)
        m_env.push(AppRouter::locationOf(QStringLiteral("/duplicate_detail"), {{QStringLiteral("songIds"), ids}}));
}

} // namespace velorin
