// The tray icon of the program's own window on an X11 desktop with a plain window manager
// (openbox) and a tray host on the session bus: a window the user maximised comes back from the
// tray maximised, whether the tray hid it or the user minimised it.
//
// The test runs twice over: started by CTest it brings up Xvfb, openbox and the tray host and
// runs itself again on that display, where the program (this process) shows its window through
// the xcb platform and puts its icon in that tray.

#include "app/tray/tray_controller.h"
#include "app_startup/startup_fixture.h"
#include "journey/program_in_process.h"
#include "model/app_localizations.h"
#include "support/fake_tray_watcher.h"
#include "support/plain_desktop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QQuickItem>
#include <QScreen>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr const char* kOnDisplay = "VELORIN_TRAY_DESKTOP_RUN";

// The bus name of the program's tray item, as the tray host has it; "" while there is none.
QString trayItem()
{
    QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                           QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
    return watcher.property("RegisteredStatusNotifierItems").toStringList().value(0);
}

} // namespace

class TestTrayOnAPlainDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<StartupFixture> m_fixture;
    std::unique_ptr<ProgramInProcess> m_program;
    QDir m_shots;
    QString m_item;

    QQuickWindow* window() { return m_program->window(); }
    QString windowId() { return QString::number(window()->winId()); }
    // A left click on the icon, as the tray host passes it on: the item's Activate. The item is
    // this process's, so the call is not waited for.
    void clickTheTrayIcon()
    {
        QDBusMessage activate = QDBusMessage::createMethodCall(m_item, QStringLiteral("/StatusNotifierItem"),
                                                               QStringLiteral("org.kde.StatusNotifierItem"),
                                                               QStringLiteral("Activate"));
        activate << 0 << 0;
        QDBusConnection::sessionBus().call(activate, QDBus::NoBlock);
    }
    // Whether the X server shows the window: the desktop's own view, not the program's.
    bool shownOnScreen() { return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                           QStringLiteral(".*")}).split(u'\n').contains(windowId()); }
    // The window's frame on the screen, once the program has its window there too (its buttons
    // are where the screen shows them): else nothing.
    QRect settledFrame()
    {
        const QRect frame = windowRect(windowId());
        return shownOnScreen() && frame == window()->geometry() ? frame : QRect();
    }
    bool maximisedOnScreen()
    {
        return window()->visibility() == QWindow::Maximized
               && settledFrame() == QGuiApplication::primaryScreen()->availableGeometry();
    }
    bool normalOnScreen()
    {
        const QRect frame = settledFrame();
        return window()->visibility() == QWindow::Windowed && frame.isValid()
               && frame.width() < QGuiApplication::primaryScreen()->availableGeometry().width();
    }
    void shot(const QString& name) { saveScreen(m_program->driver, m_shots.filePath(name)); }

private slots:
    void initTestCase()
    {
        setAppLocale(QLocale(QLocale::English));
        m_shots.setPath(qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/tray-shots"));
        m_shots.mkpath(QStringLiteral("."));
        m_fixture = std::make_unique<StartupFixture>();
        m_program = std::make_unique<ProgramInProcess>();
        QVERIFY2(m_program->start(), "the main window did not show");
        QVERIFY2(TrayController::isTrayAvailable(), "no tray host on the bus");
        QVERIFY2(waitUntil([&] { return !(m_item = trayItem()).isEmpty(); }, 20000), "the program put no icon in the tray");
    }

    void cleanupTestCase()
    {
        m_program.reset();
        m_fixture.reset();
    }

    void aMaximisedWindowComesBackFromTheTrayMaximised_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("hidden by the tray") << false;
        QTest::newRow("minimised by the user") << true;
    }
    void aMaximisedWindowComesBackFromTheTrayMaximised()
    {
        QFETCH(bool, minimised);
        const QString look = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        QVERIFY(waitUntil([&] { return normalOnScreen(); }));
        clickOn(m_program->driver.get(QStringLiteral("maximizeButton")));
        QVERIFY2(waitUntil([&] { return maximisedOnScreen(); }),
                 qPrintable(QStringLiteral("not maximised: %1 at %2,%3 %4x%5").arg(window()->visibility())
                                .arg(windowRect(windowId()).x()).arg(windowRect(windowId()).y())
                                .arg(windowRect(windowId()).width()).arg(windowRect(windowId()).height())));
        shot(look + QStringLiteral("-1-maximised.png"));

        if (minimised) {
            clickOn(m_program->driver.get(QStringLiteral("minimizeButton")));
            QVERIFY2(waitUntil([&] { return !shownOnScreen(); }), "the minimise button left the window on the screen");
        } else {
            clickTheTrayIcon();
            QVERIFY2(waitUntil([&] { return !window()->isVisible() && !shownOnScreen(); }), "the tray did not hide the window");
        }
        shot(look + QStringLiteral("-2-away.png"));

        clickTheTrayIcon();
        const bool back = waitUntil([&] { return maximisedOnScreen(); });
        shot(look + QStringLiteral("-3-back.png"));
        const QRect frame = windowRect(windowId());
        QVERIFY2(back, qPrintable(QStringLiteral("back from the tray as %1, at %2,%3 %4x%5").arg(window()->visibility())
                                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(window()->isActive() || waitUntil([&] { return window()->isActive(); }));

        // a normal window again for the next row
        clickOn(m_program->driver.get(QStringLiteral("maximizeButton")));
        QVERIFY(waitUntil([&] { return normalOnScreen(); }));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(kOnDisplay)) {
        // the tray host runs here, beside the display, on this process's session bus
        return runOnPlainDesktop(argc, argv, kOnDisplay, []() -> std::unique_ptr<QObject> {
            auto watcher = std::make_unique<FakeTrayWatcher>();
            if (!watcher->start())
                std::fprintf(stderr, "no session bus for the tray host: run under dbus-run-session\n");
            return watcher;
        });
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    TestTrayOnAPlainDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_on_a_plain_desktop.moc"
