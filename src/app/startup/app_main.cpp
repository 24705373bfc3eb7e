#include "app/startup/app_main.h"
#include "app/covers/queue_cover_hooks.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/screenshot.h"
#include "app/startup/app_globals.h"
#include "app/startup/init_globals.h"
#include "app/startup/server_session_watcher.h"
#include "app/startup/shell_services.h"
#include "app/startup/version_info.h"
#include "app/startup/window_restore.h"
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
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/other_settings.h"
#include "settings/preference_store.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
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

// The error line over the window's content, for a start-up that could not finish.
void showStartupError(QQmlEngine& engine, QQuickWindow& window, const QString& text)
{
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                        "Label { objectName: \"startupError\"; anchors.centerIn: parent;"
                                        " wrapMode: Text.Wrap; color: \"#c62828\"; font.pixelSize: 16 }"),
                      QUrl());
    auto* label = qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext()));
    if (!label) {
        logError(QStringLiteral("无法显示启动错误：") + component.errorString());
        return;
    }
    label->setParent(window.contentItem());
    label->setParentItem(window.contentItem());
    label->setProperty("text", text);
    component.completeCreate();
}

// The "/" page's watcher: the home page creates it once the pages exist.
void startSessionWatcher(QQuickWindow& window)
{
    SessionHooks hooks;
    QPointer<QQuickWindow> target(&window);
    hooks.afterNextFrame = [target](std::function<void()> callback) {
        if (!target) {
            callback();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(target, &QQuickWindow::frameSwapped, target, [connection, callback] {
            QObject::disconnect(*connection);
            callback();
        }, Qt::QueuedConnection);
    };
    hooks.startLibrarySync = [] { spawn(syncLibrary(librarySyncService()), QStringLiteral("同步音乐库")); };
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
        applyWindowFrame(*window, appGlobals().windowFrame);
        startShellServices(*qGuiApp, *window);
        if (!appGlobals().startupErrorText.isEmpty())
            showStartupError(engine, *window, appGlobals().startupErrorText);
        startSessionWatcher(*window);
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication::setOrganizationName(QStringLiteral("Velorin"));
    QApplication::setApplicationVersion(buildVersion());

    QString mpvError;
    if (!loadLibmpv(&mpvError)) {
        std::fputs(qUtf8Printable(libmpvMissingBanner(mpvError) + QLatin1Char('\n')), stderr);
        return 1;
    }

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
