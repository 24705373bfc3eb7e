#include "app/startup/app_main.h"
#include "app/covers/queue_cover_hooks.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "app/screenshot.h"
#include "app/startup/app_globals.h"
#include "app/startup/command_line.h"
#include "app/startup/init_globals.h"
#include "app/startup/server_session_watcher.h"
#include "app/startup/shell_services.h"
#include "app/startup/startup_error.h"
#include "app/startup/version_info.h"
#include "app/startup/window_restore.h"
#include "app/tray/tray_controller.h"
#include "base/app_paths.h"
#include "base/logging.h"
#include "base/private_folders.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "database/schema.h"
#include "player/global_playback_settings.h"
#include "player/mpv/libmpv.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/queue/termination_signals.h"
#include "server/sync/library_sync_service.h"
#include "settings/other_settings.h"
#include "settings/preference_store.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

namespace velorin {

namespace {

void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    switch (type) {
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        logError(maskSecrets(message));
        break;
    case QtInfoMsg:
        logInfo(maskSecrets(message));
        break;
    case QtDebugMsg:
        logDebug(maskSecrets(message));
        break;
    }
}

// libmpv, and the many codec libraries behind it, load once the window is on screen; a program
// that cannot play says so on the console and stops.
void loadPlayerLibraryAfterFirstFrame(QQuickWindow& window)
{
    afterFirstFrame(window, [] {
        QString error;
        if (loadLibmpv(&error))
            return;
        logError(QStringLiteral("libmpv: ") + error);
        std::fputs(qUtf8Printable(libmpvMissingBanner(error) + QLatin1Char('\n')), stderr);
        QCoreApplication::exit(1);
    });
}

// The "/" page's watcher: the home page creates it once the pages exist.
void startSessionWatcher(QQmlEngine& engine, QQuickWindow& window)
{
    SessionHooks hooks;
    QPointer<QQuickWindow> target(&window);
    hooks.afterNextFrame = [target](std::function<void()> callback) {
        if (!target) {
            callback();
            return;
        }
        afterFirstFrame(*target, std::move(callback));
    };
    hooks.clearHomeModels = [] {
        AppModels& models = ShellContext::instance().models();
        models.clearHome();
        models.playlists().setPlaylists({});
    };
    hooks.startLibrarySync = [&engine, target] {
        spawn(syncLibraryShowingDatabaseErrors(librarySyncService(), engine, target), QStringLiteral("同步音乐库"));
    };
    new ServerSessionWatcher(std::move(hooks), &window);
}

QCoro::Task<> startUp(QQmlApplicationEngine& engine)
{
    try {
        co_await initGlobals();
    } catch (const std::exception& e) {
        logError(QStringLiteral("初始化全局信息失败: ") + QString::fromUtf8(e.what()));
    }

    const auto screenshot = screenshotRequestFromEnvironment();
    if (screenshot)
        prepareScreenshot(*screenshot);
    engine.load(mainWindowUrl());
    if (engine.rootObjects().isEmpty()) {
        logError("主窗口加载失败");
        QCoreApplication::exit(1);
        co_return;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window) {
        reportFirstFrameIfAsked(*window);
        loadPlayerLibraryAfterFirstFrame(*window);
        applyWindowFrame(*window, appGlobals().windowFrame);
        startShellServices(*qGuiApp, *window);
        if (!appGlobals().startupErrorText.isEmpty())
            showStartupError(engine, *window, appGlobals().startupErrorText);
        startSessionWatcher(engine, *window);
    }
    if (screenshot) {
        if (!screenshot->route.isEmpty())
            AppRouter::instance().push(screenshot->route);
        scheduleScreenshot(engine, *screenshot);
    }
}

} // namespace

bool storedDebugMode()
{
    const auto text = PreferenceStore::instance().text(QStringLiteral("other"));
    if (!text)
        return false;
    const QJsonObject json = QJsonDocument::fromJson(text->toUtf8()).object();
    try {
        return OtherSettings::fromJson(json).debugMode.value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

void reportSetAsideSettingsFile()
{
    const QString backup = PreferenceStore::instance().backupPath();
    if (!backup.isEmpty())
        logError(QStringLiteral("配置文件无法读取，已备份为 %1，使用默认设置").arg(backup));
}

int runMain(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto reply = answerCommandLine(arguments)) {
        std::fputs(qUtf8Printable(reply->text), stdout);
        return reply->exitCode;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(buildVersion());
    // Lets the desktop match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velorin.Velorin"));
    QApplication::setWindowIcon(TrayController::appIcon());

    makeProfilePrivate();
    PreferenceStore::instance().open();
    try {
        initLogging({AppPaths::supportFolder(), storedDebugMode(), {}});
    } catch (const std::exception& e) {
        // Without a log folder the console still gets the entries.
        std::fprintf(stderr, "%s\n", e.what());
    }
    qInstallMessageHandler(logQtMessage);
    reportSetAsideSettingsFile();

    PlayerService& players = PlayerService::instance();
    players.setSettings(std::make_shared<GlobalPlaybackSettings>());
    installPlayQueueController(players, withCoverHooks({}));
    quitOnTerminationSignals();

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    int code = 0;
    {
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);
        spawn(startUp(engine), QStringLiteral("启动"));
        code = app.exec();
    }
    PreferenceStore::instance().flush();
    setAppDatabase(nullptr);
    qInstallMessageHandler(nullptr);
    return code;
}

} // namespace velorin
