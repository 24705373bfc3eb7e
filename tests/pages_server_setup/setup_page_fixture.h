#pragma once

#include "app/shell/shell_context.h"
#include "base/event_bus.h"
#include "database/database.h"
#include "player/player_service.h"
#include "server/config/music_service_config.h"
#include "settings/player_settings.h"
#include "support/qml_test_view.h"
#include "support/temp_app_folder.h"

#include <memory>

namespace velorin::test {

// A first start: a fresh store and database, default settings, a usable network, the real
// clients of every kind and an empty configuration on the process's manager; and the main
// window's shell over it, with the server chooser shown while no server is stored.
struct SetupPageFixture {
    explicit SetupPageFixture(const char* locale = "en", QSize size = {1000, 640});
    ~SetupPageFixture();

    bool loadShell();
    void settle();
    void click(const QString& name);
    // Focuses the text field and types into it.
    void typeInto(const QString& field, const QString& text);
    QString textOf(const QString& name);
    bool setupShown() const;

    TempAppFolder folder;
    std::shared_ptr<Database> db;
    // Also the configuration the save of "music_server" stores, as at start-up.
    std::shared_ptr<MusicServiceConfig> config;
    PlayerService player;
    AppRouter router;
    PlayerSettings settings;
    std::unique_ptr<ShellContext> shell;
    QmlTestView view;
};

// The message of the newest notification toast still shown; empty when none is.
QString lastNotification();

// The client name a login sends, and the identity DSM checks.
std::unique_ptr<MusicServiceConfig> firstStartConfiguration();

} // namespace velorin::test
