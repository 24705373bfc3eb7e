/*
 * Sets up the application around a configuration without servers, so that a test can drive its
 * pages by clicking and typing. The constructor fills process-wide state (preferences, secrets,
 * network, database, configuration, service manager) before it creates the shell, and the
 * destructor closes or replaces much of it, so two fixtures must not overlap. A test calls
 * loadShell, acts through click and typeInto, which settle pending events before they return, then
 * reads the outcome with textOf and setupShown.
 */
#include "setup_page_fixture.h"

#include "app/startup/app_globals.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "components/toast/toast_center.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "server/audio_station/register_audio_station_service.h"
#include "server/jellyfin/register_media_browser_services.h"
#include "server/config/music_server_settings.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/run_task.h"

#include <QDir>

namespace velorin::test {

std::unique_ptr<MusicServiceConfig> firstStartConfiguration()
{
    MusicServiceConfig::Identity identity{QStringLiteral("dev123"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("shufangdiannao")};
    // The empty server list is what makes hasServers answer false when the fixture starts.
    return std::make_unique<MusicServiceConfig>(identity, std::nullopt, std::vector<std::shared_ptr<ServerConfig>>{});
}

QString lastNotification()
{
    NotificationList* list = ToastCenter::instance().notifications();
    // The last row is the one read; an empty list gives an empty string instead of asking for row
    // -1.
    return list->rowCount() == 0 ? QString()
                                 : list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
}

SetupPageFixture::SetupPageFixture(const char* locale, QSize size)
    : router(false, appEventBus()), view(size)
{
    setAppLocale(QLocale(QString::fromLatin1(locale)));
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    GlobalSettings::instance().reset();
    SecretBox::instance().openWithKeyFile(QDir(folder.support()).filePath(QStringLiteral("secret.key")));
    // The network state is shared by the whole process, so these lines overwrite whatever an
    // earlier test left there.
    NetworkState::instance().setOfflineMode(false);
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    NetworkState::instance().lastConnectionTime.reset();
    librarySyncService() = LibrarySyncService{};
    db = runTask(openDatabase());
    setAppDatabase(db);
    registerSubsonicFamilyFactories();
    registerMediaBrowserServices();
    registerAudioStationService();
    config = firstStartConfiguration();
    // Both callbacks are in place before the configuration is published and loaded.
    config->onChanged = saveServerConfigs;
    config->onHostChanged = [](const ServerLineChangedEvent& event) { appEventBus().fire(event); };
    setMusicServerConfig(config);
    musicServiceManager().loadConfig(*config);

    AppModels::Sources sources;
    sources.player = &player;
    sources.bus = &appEventBus();
    // Reads the configuration at each call, so a server added during the test counts at once.
    sources.hasServers = [this] { return !config->servers().empty(); };
    SidebarController::Hooks hooks;
    hooks.currentServer = [] { return std::shared_ptr<ServerConfig>(); };
    hooks.playerSettings = [this]() -> PlayerSettings& { return settings; };
    shell = std::make_unique<ShellContext>(router, std::make_unique<AppModels>(sources), hooks, ShellShortcuts::Hooks{},
                                           appEventBus());
    ShellContext::setInstance(shell.get());
}

SetupPageFixture::~SetupPageFixture()
{
    setMusicServerConfig(nullptr);
    SecretBox::instance().close();
    // The view goes first, then the shell (members in reverse order).
    librarySyncService() = LibrarySyncService{};
    setAppDatabase(nullptr);
    db.reset();
    PreferenceStore::instance().close();
    // The manager keeps a pointer to the configuration: give it one that outlives the fixture.
    static const auto spare = firstStartConfiguration();
    musicServiceManager().loadConfig(*spare);
    setAppLocale(QLocale(QStringLiteral("en")));
}

bool SetupPageFixture::loadShell() { return view.load(QStringLiteral("MainWindowShell { anchors.fill: parent }")); }

void SetupPageFixture::settle()
{
    // The bus goes first, so Qt events that its handlers post are delivered by the next line.
    appEventBus().drain();
    QCoreApplication::processEvents();
}

void SetupPageFixture::click(const QString& name)
{
    QQuickItem* item = view.find(name, true);
    // The second lookup runs only when the first gives null; if both do, nothing is clicked or
    // settled.
    if (!item)
        item = view.get(name);
    if (!item)
        return;
    view.click(item);
    settle();
}

void SetupPageFixture::typeInto(const QString& field, const QString& text)
{
    QQuickItem* input = view.get(field);
    if (!input)
        return;
    // typeText is given no target, so the field must hold the focus before the typing starts.
    input->forceActiveFocus();
    settle();
    view.typeText(text);
    settle();
}

QString SetupPageFixture::textOf(const QString& name)
{
    QQuickItem* item = view.get(name);
    // An item without a text property gives an empty string too, the same as a missing item.
    return item ? item->property("text").toString() : QString();
}

bool SetupPageFixture::setupShown() const { return shell->models().serverSetup().showSetup(); }

} // namespace velorin::test
