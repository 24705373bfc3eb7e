/*
 * Runs the program from command line to exit code. Replies to command-line questions come first,
 * then the claim on the profile, and only the process that wins it opens the settings. Logging
 * starts after the settings because the debug flag is stored there, and Qt's messages are routed
 * to the log after that. The window is started as a task that the event loop carries on, and
 * shutdown undoes the shared state once the engine is gone.
 */
#include "app/startup/app_main.h"

#include "app/memory/malloc_arenas.h"
#include "app/startup/app_globals.h"
#include "app/startup/startup_problem.h"

#include "app/qml/qml_engine_setup.h"
#include "app/startup/command_line.h"
#include "app/startup/program_start.h"
#include "app/single_instance/single_instance.h"
#include "app/window/raise_main_window.h"
#include "app/window/renderer_probe.h"
#include "app/window/scene_graph_choice.h"
#include "base/app_paths.h"
#include "base/logging.h"
#include "base/private_folders.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "database/schema.h"
#include "player/queue/termination_signals.h"
#include "settings/other_settings.h"
#include "settings/preference_store.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

#include <cstdio>

namespace velorin {

void logQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Qt's own warnings (a platform plugin without window opacity, say) are no errors of ours.
    switch (type) {
    case QtWarningMsg:
        logWarning(maskSecrets(message));
        break;
    case QtCriticalMsg:
    // Qt ends the program itself once the handler returns from a fatal message, so this entry is
    // the last trace of it.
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

// Reads the flag straight from the preference store, which must be open by then. Missing text,
// broken JSON or a value that fromJson rejects all give false, so bad settings cannot stop the
// start.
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

// Runs after initLogging so the error can reach the log, and before the window starts so the text
// is there to show.
void reportSetAsideSettingsFile()
{
    const QString backup = PreferenceStore::instance().backupPath();
    if (!backup.isEmpty()) {
        logError(QStringLiteral("配置文件无法读取，已备份为 %1，使用默认设置").arg(backup));
        appGlobals().settingsProblemText = settingsSetAsideProblem(backup);
    }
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

    limitMallocArenas();
    // Asked beside the start-up, while this process is still one thread.
    RendererProbe renderer = sceneGraphChosenByUser() ? RendererProbe() : RendererProbe::start(argc, argv);
    QApplication app(argc, argv);
    nameApplication();

    makeProfilePrivate();
    // A second start on this profile hands over to the running program before touching its files.
    SingleInstance instance(AppPaths::supportFolder());
    switch (instance.claim()) {
    case SingleInstance::Claim::ours:
        break;
    case SingleInstance::Claim::handedOver:
        std::fputs("Velorin already runs on this profile; its window was brought to the front.\n", stdout);
        return 0;
    case SingleInstance::Claim::unanswered:
        std::fputs("Velorin already runs on this profile but does not answer.\n", stderr);
        return 1;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &raiseMainWindow);
    PreferenceStore::instance().open();
    try {
        initLogging({AppPaths::supportFolder(), storedDebugMode(), {}});
    } catch (const std::exception& e) {
        // Without a log folder the console still gets the entries.
        std::fprintf(stderr, "%s\n", e.what());
    }
    qInstallMessageHandler(logQtMessage);
    reportSetAsideSettingsFile();

    installProgramPlayers();
    quitOnTerminationSignals();

    // The style and the scene graph must both be settled before any QML is loaded or a window is
    // created; Qt does not switch them afterwards.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    useSoftwareSceneGraphWithoutGpu(renderer);
    int code = 0;
    {
        // The inner block destroys the engine and its QML objects first, while the settings store,
        // the database and the message handler are still in place for them.
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);
        spawn(startProgramWindow(engine), QStringLiteral("启动"));
        code = app.exec();
    }
    PreferenceStore::instance().flush();
    setAppDatabase(nullptr);
    // Passing null brings back Qt's default handler, so messages from the remaining teardown no
    // longer go through logQtMessage.
    qInstallMessageHandler(nullptr);
    return code;
}

} // namespace velorin
