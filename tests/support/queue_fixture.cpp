/*
 * Sets up and takes down the surroundings for queue tests: settings, preference store, database,
 * player service and controller. The constructor goes from storage to controller to back-end,
 * since each step uses the ones before it, and the destructor first lets running work end and then
 * closes the storage. Controller events are gathered in a list that count reads and takeEvents
 * empties.
 */
#include "support/queue_fixture.h"

#include "database/song_store.h"
#include "player/to_queue_item.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"

#include "support/database_fixture.h"

#include <QDir>

#include <algorithm>

namespace velorin::test {

QueueFixture::QueueFixture(PlayQueueController::Hooks hooks, bool withBackend)
{
    GlobalSettings::instance().reset();
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    db = runTask(openDatabase());
    setAppDatabase(db);
    if (withBackend) {
        // With a back-end the fixture's own service always answers, replacing a hook the caller
        // passed; without one the caller's hook is kept, and a null player is the fallback.
        hooks.activePlayer = [this] { return service.activePlayer(); };
    } else if (!hooks.activePlayer) {
        hooks.activePlayer = [] { return nullptr; };
    }
    // The hooks are moved in here, so they have to be complete by now.
    controller = &installPlayQueueController(service, std::move(hooks));
    QObject::connect(controller, &QueueControl::controllerEvent, controller,
                     [this](const PlayerEvent& e) { events << e; });
    if (withBackend) {
        auto owned = std::make_unique<FakeBackend>(*controller, settings);
        backend = owned.get();
        service.addPlayer(PlayerType::local, std::move(owned));
        service.installControllerItemForwarder();
        service.setReady();
    }
}

QueueFixture::~QueueFixture()
{
    // Running announcements and queued calls may still use the controller and the database, so
    // they get time to finish before anything is closed. The folder is the first member and so is
    // destroyed last, after all that may use its files.
    settle();
    processEvents(50);
    GlobalSettings::instance().savePlayQueue = {};
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    db.reset();
}

void QueueFixture::settle()
{
    waitUntil([this] { return controller->runningAnnouncements() == 0; });
}

QList<PlayerEvent> QueueFixture::takeEvents()
{
    return std::exchange(events, {});
}

// Counts only events gathered so far, without waiting or removing them; call settle first if a
// play run may still be going.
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
    // A missing row and a NULL order both give no value; for the song "3" of songRow the key is
    // "subsonic_S1_default_3".
    const SqlRows rows = runTask(db->rawQuery(QStringLiteral("SELECT last_queue_order FROM local_song WHERE _id = ?"), {songKey}));
    if (rows.isEmpty() || rows.first().value("last_queue_order").isNull())
        return std::nullopt;
    return rows.first().value("last_queue_order").toLongLong();
}

} // namespace velorin::test
