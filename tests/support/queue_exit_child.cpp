#include "support/queue_exit_child.h"

#include "base/app_paths.h"
#include "database/schema.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"
#include "support/queue_songs.h"
#include "support/run_task.h"

#include <QDir>
#include <QStandardPaths>

#include <chrono>

using namespace std::chrono_literals;

namespace velorin::test {

QString exitChildPreferencesPath(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("support/preferences.json"));
}

namespace {

PlayQueueController& openProfileAndInstall(const QString& root, PlayerService& service)
{
    QStandardPaths::setTestModeEnabled(true);
    AppPaths::setRootOverride(root);
    PreferenceStore::instance().open(exitChildPreferencesPath(root));
    setAppDatabase(runTask(openDatabase()));
    return installPlayQueueController(service);
}

QList<SongRow> fiveSongs()
{
    QList<SongRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << songRow(QString::number(i));
    return rows;
}

} // namespace

PlayingQueueChild::PlayingQueueChild(const QString& root)
    : controller(openProfileAndInstall(root, service))
{
    const QList<SongRow> rows = fiveSongs();
    storeSongs(rows);
    auto owned = std::make_unique<FakeBackend>(controller, settings);
    backend = owned.get();
    service.addPlayer(PlayerType::local, std::move(owned));
    service.setReady();

    runTask(controller.playPlayQueue(pageQueue(itemsOf(rows), 2)));
    waitUntil([&] { return controller.runningAnnouncements() == 0; });
    backend->durationValue = 200s;
    backend->positionValue = 95s;
}

PlayingQueueChild::~PlayingQueueChild()
{
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
}

RestoredQueue restoreQueueLeftBy(const QString& root)
{
    GlobalSettings::instance().reset();
    PreferenceStore::instance().open(exitChildPreferencesPath(root));
    GlobalSettings::instance().lastPlaylist = readJsonObjectSetting(QStringLiteral("last_playlist"));
    setAppDatabase(runTask(openDatabase()));
    RestoredQueue answer;
    {
        PlayQueueController restored;
        answer.restored = runTask(restored.restoreSavedQueue());
        waitUntil([&] { return restored.runningAnnouncements() == 0; });
        if (answer.restored) {
            answer.order = idsOf(restored.queue()->orderedItems());
            if (restored.currentItem())
                answer.current = restored.currentItem()->itemId;
            answer.positionMs = restored.queue()->position;
        }
    }
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    return answer;
}

} // namespace velorin::test
