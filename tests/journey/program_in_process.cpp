/*
 * Brings the program up inside the test process, records what its first frame shows and runs its
 * main loop under a time limit. The constructor prepares profile, settings, log, players and
 * engine; start() then loads the window and must succeed before the driver has a window to act on.
 * runUntilExit() comes after that, and the destructor takes the engine down before the settings
 * and database.
 */
#include "program_in_process.h"

#include "app/qml/qml_engine_setup.h"
#include "app/startup/app_main.h"
#include "app/startup/init_players.h"
#include "app/startup/program_start.h"
#include "base/app_paths.h"
#include "base/logging.h"
#include "base/private_folders.h"
#include "base/task.h"
#include "database/schema.h"
#include "pages/program/program_composition.h"
#include "settings/preference_store.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QQuickStyle>
#include <QTest>
#include <QTimer>

#include <utility>

namespace velorin::test {

ProgramInProcess::ProgramInProcess()
{
    composeProgram();
    nameApplication();
    makeProfilePrivate();
    PreferenceStore::instance().open();
    initLogging({AppPaths::supportFolder(), storedDebugMode(), {}});
    initPlayersOptions().local.engine.extra = {{"ao", "null"}};
    installProgramPlayers();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareQmlEngine(*m_engine);
}

ProgramInProcess::~ProgramInProcess()
{
    // The engine goes first, so that the QML objects end while the settings and the database are
    // still there. The window pointer is not valid after this.
    m_engine.reset();
    PreferenceStore::instance().flush();
    setAppDatabase(nullptr);
}

namespace {

void collectVisibleNames(QQuickItem* item, QSet<QString>& names)
{
    // A hidden item ends the descent: its children are not visible either. Opacity plays no part,
    // so a fully transparent item still counts.
    if (!item || !item->isVisible())
        return;
    if (!item->objectName().isEmpty())
        names.insert(item->objectName());
    for (QQuickItem* child : item->childItems())
        collectVisibleNames(child, names);
}

} // namespace

bool ProgramInProcess::start(int timeoutMs)
{
    // Made inside the engine's load, before any frame: the first synchronisation sees what the
    // first frame shows (the GUI thread waits meanwhile, so the items can be read).
    QObject::connect(m_engine.get(), &QQmlApplicationEngine::objectCreated, m_engine.get(), [this](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window)
            return;
        // With a threaded render loop this signal comes from the render thread; a direct
        // connection reads the items at that moment, where a queued one would see a later state.
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this, window] {
            if (std::exchange(m_firstFrameSeen, true))
                return;
            m_firstFrameOpacity = window->opacity();
            collectVisibleNames(window->contentItem(), m_firstFrameNames);
        }, Qt::DirectConnection);
    });
    spawn(startProgramWindow(*m_engine), QStringLiteral("启动"));
    if (!waitUntil([this] { return !m_engine->rootObjects().isEmpty(); }, timeoutMs))
        return false;
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().constFirst());
    if (!m_window)
        return false;
    driver.setWindow(m_window);
    m_window->requestActivate();
    // Each of the three waits gets the full timeout, so 60000 ms can add up to about 180 s.
    return QTest::qWaitForWindowExposed(m_window, timeoutMs) && QTest::qWaitForWindowActive(m_window, timeoutMs);
}

int ProgramInProcess::runUntilExit(const std::function<void()>& action, int timeoutMs)
{
    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(-1);
    });
    bound.start(timeoutMs);
    // An exit before the loop runs would be lost: the action comes from inside it.
    QTimer::singleShot(0, action);
    const int code = QCoreApplication::exec();
    // A program that itself exits with -1 looks the same as a timeout.
    return timedOut ? -1 : code;
}

} // namespace velorin::test
