/*
 * Plays the two sides of an exit test: a child that leaves a playing queue behind, and a fresh
 * start that reads back what was saved. PlayingQueueChild opens the profile under a root folder
 * and builds a PlayingQueue in it; restoreSavedQueue reopens the store and database and restores
 * into a new controller. Both sides use the process-wide preference store and application
 * database, and close them when done.
 */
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

// Returns a value only so that it can run in a member initializer, ahead of the queue.
bool openProfile(const QString& root)
{
    QStandardPaths::setTestModeEnabled(true);
    AppPaths::setRootOverride(root);
    PreferenceStore::instance().open(exitChildPreferencesPath(root));
    setAppDatabase(runTask(openDatabase()));
    return true;
}

} // namespace

PlayingQueueChild::PlayingQueueChild(const QString& root)
    : m_profileOpen(openProfile(root))
    , queue(fiveQueueSongs(), 2, 95s, 200s)
    , settings(queue.settings)
    , service(queue.service)
    , controller(queue.controller)
    , backend(queue.backend)
{
}

// This body runs before the queue member is destroyed, so the store and the database close while
// the player objects still exist.
PlayingQueueChild::~PlayingQueueChild()
{
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
}

RestoredQueue restoreQueueLeftBy(const QString& root)
{
    // The root picks only the preference file here; openDatabase() is called without it.
    return restoreSavedQueue(exitChildPreferencesPath(root));
}

RestoredQueue restoreSavedQueue(const QString& preferencesPath)
{
    // Settings held in memory are reset first, so that the restored queue comes from what was
    // stored.
    GlobalSettings::instance().reset();
    PreferenceStore::instance().open(preferencesPath);
    GlobalSettings::instance().lastPlaylist = readJsonObjectSetting(QStringLiteral("last_playlist"));
    setAppDatabase(runTask(openDatabase()));
    RestoredQueue answer;
    {
        // The controller lives only in this block, so it is gone before the store and database
        // close. When nothing was restored, the answer keeps its defaults: no ids and position 0.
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
