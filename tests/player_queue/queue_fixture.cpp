/*
 * Sets up the play queue controller on a real temporary database and drives it against a back-end
 * that records calls instead of playing. Songs go from rows through the database and a page queue
 * into the controller; what comes back is gathered as events and as call texts such as "seek:0".
 * The controller runs its announcements asynchronously, so a test settles before reading the
 * results, and the destructor settles before it closes the stores those runs use.
 */
#include "queue_fixture.h"

#include "database/song_store.h"
#include "player/to_queue_item.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include "support/database_fixture.h"

#include <QDir>

#include <algorithm>

namespace velorin::test {

QCoro::Task<> FakeBackend::play()
{
    calls << QStringLiteral("play");
    playing = true;
    co_return;
}

QCoro::Task<> FakeBackend::pause()
{
    calls << QStringLiteral("pause");
    playing = false;
    co_return;
}

QCoro::Task<> FakeBackend::togglePlayPause()
{
    calls << QStringLiteral("toggle");
    playing = !playing;
    co_return;
}

QCoro::Task<> FakeBackend::seek(std::chrono::milliseconds position)
{
    calls << QStringLiteral("seek:%1").arg(position.count());
    positionValue = position;
    co_return;
}

QCoro::Task<> FakeBackend::fadeOut(bool fadeWhenPlaying)
{
    // The playing state is left alone, so a fade does not make isPlaying() false.
    calls << (fadeWhenPlaying ? QStringLiteral("fadeOut") : QStringLiteral("fadeOut:off"));
    co_return;
}

QCoro::Task<> FakeBackend::stop()
{
    calls << QStringLiteral("stop");
    co_return;
}

QCoro::Task<> FakeBackend::syncToQueue()
{
    calls << QStringLiteral("sync");
    co_return;
}

SongRow songRow(const QString& itemId, qint64 durationSeconds)
{
    return SongRow(fixtureSong(itemId, QStringLiteral("subsonic"), QStringLiteral("S1"), QStringLiteral("default"),
                               durationSeconds));
}

void storeSongs(const QList<SongRow>& rows)
{
    QList<SongRow> withLocal = rows;
    for (SongRow& row : withLocal) {
        // The local row takes the song's row key as its id, and queueOrder() finds it by that key.
        // Working on a copy leaves the caller's rows as they were.
        row.local = LocalSongRow();
        row.local->id = row.rowKey;
    }
    runTask(saveSongs(withLocal));
}

QList<QueueItem> itemsOf(const QList<SongRow>& rows)
{
    QList<QueueItem> items;
    for (const SongRow& row : rows)
        items << toQueueItem(row);
    return items;
}

QStringList idsOf(const QList<QueueItem>& items)
{
    QStringList ids;
    for (const QueueItem& item : items)
        ids << item.itemId;
    return ids;
}

PlayQueue pageQueue(const QList<QueueItem>& items, int current, PlayMode mode)
{
    PageInfo page;
    page.type = QStringLiteral("album");
    page.id = QStringLiteral("al1");
    page.pageTitle = QStringLiteral("Album");
    return PlayQueue(items, current, page.queueId(), mode, {}, page);
}

QueueFixture::QueueFixture(PlayQueueController::Hooks hooks, bool withBackend)
{
    GlobalSettings::instance().reset();
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    db = runTask(openDatabase());
    setAppDatabase(db);
    if (withBackend) {
        // With a back-end this replaces a hook the caller set; without one the caller's hook
        // stays, and a missing hook becomes one that reports no player.
        hooks.activePlayer = [this] { return service.activePlayer(); };
    } else if (!hooks.activePlayer) {
        hooks.activePlayer = [] { return nullptr; };
    }
    controller = &installPlayQueueController(service, std::move(hooks));
    QObject::connect(controller, &QueueControl::controllerEvent, controller,
                     [this](const PlayerEvent& e) { events << e; });
    if (withBackend) {
        // The back-end takes the controller by reference, so the controller is installed first.
        // The service owns the back-end; the raw pointer is taken before the move and is valid
        // while the service keeps it.
        auto owned = std::make_unique<FakeBackend>(*controller, settings);
        backend = owned.get();
        service.addPlayer(PlayerType::local, std::move(owned));
        service.installControllerItemForwarder();
        service.setReady();
    }
}

QueueFixture::~QueueFixture()
{
    settle();
    processEvents(50);
    GlobalSettings::instance().savePlayQueue = {};
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    db.reset();
}

void QueueFixture::settle()
{
    // The outcome of the wait is not reported: after 5 s the test goes on and its own comparisons
    // decide.
    waitUntil([this] { return controller->runningAnnouncements() == 0; }, 5000);
}

QList<PlayerEvent> QueueFixture::takeEvents()
{
    return std::exchange(events, {});
}

int QueueFixture::count(PlayerEventType type) const
{
    return int(std::count_if(events.begin(), events.end(), [type](const PlayerEvent& e) { return e.type == type; }));
}

QStringList QueueFixture::currentIds() const
{
    return controller->queue() ? idsOf(controller->queue()->orderedItems()) : QStringList();
}

std::optional<qint64> QueueFixture::queueOrder(const QString& songKey) const
{
    // A missing row and a null column both give no value, which keeps them apart from a stored
    // order of 0.
    const SqlRows rows = runTask(db->rawQuery(QStringLiteral("SELECT last_queue_order FROM local_song WHERE _id = ?"), {songKey}));
    if (rows.isEmpty() || rows.first().value("last_queue_order").isNull())
        return std::nullopt;
    return rows.first().value("last_queue_order").toLongLong();
}

} // namespace velorin::test
