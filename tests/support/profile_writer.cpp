/*
 * Builds inside the test process the state that a finished session leaves on disk: a stored
 * server, five stored songs and a saved queue. writeProfileWithSavedQueue runs the whole path, and
 * usePerUserFolders has to come before it if the profile is to land in a test folder. The
 * preference store and the application database are process-wide, so the functions share them
 * without passing them along. PlayingQueue drives the controller and player service over a
 * FakeBackend.
 */
#include "support/profile_writer.h"

#include "app/window/app_exit.h"
#include "database/schema.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/queue_songs.h"
#include "support/run_task.h"

#include <QDir>
#include <QJsonDocument>

#include <utility>

using namespace std::chrono_literals;

namespace velorin::test {

void usePerUserFolders(const QString& home)
{
    for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                    std::pair("XDG_CACHE_HOME", "cache"), std::pair("XDG_STATE_HOME", "state")}) {
        QDir(home).mkpath(QString::fromLatin1(sub));
        // The variables change in this process's own environment, which programs started later
        // inherit; with home "/tmp/h", XDG_DATA_HOME becomes "/tmp/h/data".
        qputenv(name, QDir(home).filePath(QString::fromLatin1(sub)).toUtf8());
    }
    qputenv("HOME", home.toUtf8());
}

std::unique_ptr<MusicServiceConfig> storeCurrentSubsonicServer(const QString& url, const QString& password, const QString& deviceName)
{
    runTask(SecretBox::instance().open());
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = password;
    auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{url, true}}, {credentials},
                                       ServerConfigOptions{QStringLiteral("S1")});
    const QString device = deviceName + QStringLiteral("-device");
    MusicServiceConfig::Identity identity{device, "Velorin", "0.1.0", deviceName, "Linux", deviceName};
    auto config = std::make_unique<MusicServiceConfig>(identity, server->id(),
                                                       std::vector<std::shared_ptr<ServerConfig>>{server});
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config->toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));
    return config;
}

QList<SongRow> fiveQueueSongs()
{
    QList<SongRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << songRow(QString::number(i));
    return rows;
}

// The controller reference can be bound from service because service is declared, and so
// constructed, before it.
PlayingQueue::PlayingQueue(const QList<SongRow>& rows, int current, std::chrono::seconds position,
                           std::chrono::seconds duration)
    : controller(installPlayQueueController(service))
{
    storeSongs(rows);
    auto owned = std::make_unique<FakeBackend>(controller, settings);
    // The raw pointer is taken before the move, because the service owns the back-end afterwards.
    backend = owned.get();
    service.addPlayer(PlayerType::local, std::move(owned));
    service.setReady();

    runTask(controller.playPlayQueue(pageQueue(itemsOf(rows), current)));
    // Announcements may still run after the play task has ended, so the duration and position are
    // set only once none is left.
    waitUntil([&] { return controller.runningAnnouncements() == 0; });
    backend->durationValue = duration;
    backend->positionValue = position;
}

void writeProfileWithSavedQueue(const QString& url, const QString& password)
{
    PreferenceStore::instance().open();
    storeCurrentSubsonicServer(url, password, QStringLiteral("smoke"));
    setAppDatabase(runTask(openDatabase()));
    {
        // The inner scope destroys the queue and its player service before the store and the
        // database are closed below.
        PlayingQueue queue(fiveQueueSongs(), 2, 95s, 200s);
        runTask(saveQueueBeforeExit(queue.service));
    }
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
}

} // namespace velorin::test
