// The desktop lyric of the program's own window on an X11 desktop with a plain window manager
// (openbox): without a compositor it must be a small strip the user can drag that keeps off the
// main window's title bar, and comes back where it was dragged; with one, a see-through band that
// lets the title bar's clicks through. While a song plays it shows with the window minimised and
// goes as the window comes back to the front, whoever brought it there.
//
// The test runs twice over: started by CTest it brings up Xvfb and openbox and runs itself again
// on that display, where the program (this process) shows its window through the xcb platform.

#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/startup/init_players.h"
#include "app_startup/startup_fixture.h"
#include "journey/program_in_process.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "lyrics/desktop_lyric/overlay_strip_place.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "settings/player_settings.h"
#include "support/plain_desktop.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr const char* kOnDisplay = "VELORIN_PLAIN_DESKTOP_RUN";

const QString kOverlayTitle = QStringLiteral("Desktop lyrics are turned on");

// Runs a program to its end, with this thread's event loop turning meanwhile: the program may
// call the window's own process (the media controls on its session bus).
bool runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestOverlayOnAPlainDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<StartupFixture> m_fixture;
    std::unique_ptr<ProgramInProcess> m_program;
    QProcess m_compositor;
    QDir m_shots;

    QQuickWindow* window() { return m_program->window(); }
    // The title bar of the main window on the screen.
    QRect titleBar()
    {
        QQuickItem* bar = m_program->driver.get(QStringLiteral("shellTitleBar"));
        const QPointF topLeft = bar->mapToGlobal(QPointF(0, 0));
        return QRect(topLeft.toPoint(), QSize(int(bar->width()), int(bar->height())));
    }
    // The overlay's window once it is on screen, else "".
    QString overlay()
    {
        QString found;
        waitUntil([&] { return !(found = windowNamed(kOverlayTitle)).isEmpty(); }, 30000);
        return found;
    }
    void openLyricSettings()
    {
        AppRouter::instance().push(QStringLiteral("/settings/lyrics"));
        QVERIFY(waitUntil([] { return programDesktopLyricSync() && programDesktopLyricSync()->overlayShown(); }, 20000));
    }
    // The overlay goes with the page: the window is in front and nothing plays.
    void closeLyricSettings()
    {
        AppRouter::instance().pop();
        QVERIFY(waitUntil([] { return !programDesktopLyricSync()->overlayShown(); }, 10000));
        QVERIFY(waitUntil([] { return windowNamed(kOverlayTitle).isEmpty(); }, 20000));
    }
    // The whole screen, once the main window has drawn what the last change uncovered.
    void shot(const QString& name) { saveScreen(m_program->driver, m_shots.filePath(name)); }
    bool overlayUp() { return programDesktopLyricSync()->overlayShown() && !windowNamed(kOverlayTitle).isEmpty(); }
    bool overlayDown() { return !programDesktopLyricSync()->overlayShown() && windowNamed(kOverlayTitle).isEmpty(); }
    // The program's players over a long tone, as the first server connection makes them, and a
    // song of it playing.
    void playALongSong()
    {
        if (PlayerService::instance().ready())
            return;
        const QString tone = QDir(m_fixture->folder.root()).filePath(QStringLiteral("long.wav"));
        QVERIFY(writeTone(tone, 600));
        const QList<SongRow> rows = storeSongs(1);
        InitPlayersOptions& options = initPlayersOptions();
        options.makeProxy = [tone] { return std::make_unique<FileProxy>(tone); };
        options.makeDlnaPlayer = nullptr;   // its discovery would leave the loopback
        runTask(initPlayers(), 60000);
        QVERIFY(PlayerService::instance().ready());
        auto* queue = qobject_cast<PlayQueueController*>(PlayerService::instance().queueController());
        QVERIFY(queue);
        runTask(queue->playPlayQueue(PlayQueue({toQueueItem(rows.first())}, 0, QStringLiteral("tone"), PlayMode::all, {})), 30000);
        QVERIFY(waitUntil([] { return PlayerService::instance().activePlayer()->isPlaying(); }, 30000));
    }
    void restoreWindow()
    {
        window()->showNormal();
        window()->setPosition(0, 0);
        QVERIFY(waitUntil([&] { return window()->visibility() == QWindow::Windowed && titleBar().top() <= 2; }, 10000));
    }

private slots:
    void initTestCase()
    {
        setAppLocale(QLocale(QLocale::English));
        m_shots.setPath(qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/lyric-overlay-shots"));
        m_shots.mkpath(QStringLiteral("."));
        // the program starts its overlay from its own folder
        const QString overlay = qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/src/velorin-lyric-overlay");
        QVERIFY2(QFileInfo(overlay).isExecutable(), "velorin-lyric-overlay is not built");
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velorin-lyric-overlay"));
        if (!QFileInfo::exists(beside))
            QVERIFY(QFile::link(overlay, beside));

        m_fixture = std::make_unique<StartupFixture>();
        PlayerSettings player;
        player.enableDesktopLyric = true;
        player.desktopLyricTextSize = 24;
        m_fixture->store(QStringLiteral("player_settings"), player.toJson());
        m_program = std::make_unique<ProgramInProcess>();
        QVERIFY2(m_program->start(), "the main window did not show");
        restoreWindow();
    }

    void cleanupTestCase()
    {
        if (PlayerService::instance().ready())
            runTask(PlayerService::instance().activePlayer()->pause());
        m_compositor.kill();
        m_compositor.waitForFinished(5000);
        m_program.reset();
        m_fixture.reset();
    }

    // The desktop lyric was left on, and the window starts in front with nothing playing:
    // the overlay waits; it shows for the settings page that previews it.
    void theDesktopLyricLeftOnWaitsInFront()
    {
        QVERIFY(programDesktopLyricSync());
        QTest::qWait(1500);
        QVERIFY(!programDesktopLyricSync()->overlayShown());
        QVERIFY(windowNamed(kOverlayTitle).isEmpty());
        shot(QStringLiteral("plain-desktop-after-start.png"));
    }

    // No compositor: the overlay is a small strip off the title bar, which still takes clicks,
    // and the user drags the strip where it suits.
    void withoutACompositorTheStripKeepsOffTheTitleBar()
    {
        openLyricSettings();
        const QString strip = overlay();
        QVERIFY2(!strip.isEmpty(), "no overlay window on the screen");
        QRect r;
        QVERIFY(waitUntil([&] { r = windowRect(strip); return !r.intersects(titleBar()) && r.height() > 0; }, 10000));
        shot(QStringLiteral("plain-desktop-strip.png"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(r.width() < screen.width() && r.height() < 120,
                 qPrintable(QStringLiteral("the overlay is %1x%2").arg(r.width()).arg(r.height())));

        // the title bar's own button answers the click
        clickOn(m_program->driver.get(QStringLiteral("maximizeButton")));
        QVERIFY2(waitUntil([&] { return window()->visibility() == QWindow::Maximized; }, 10000),
                 "the title bar's maximise button did not take the click");
        // the bigger window's title bar is still clear
        QVERIFY(waitUntil([&] { return !windowRect(strip).intersects(titleBar()); }, 10000));
        shot(QStringLiteral("plain-desktop-strip-maximised.png"));

        // a drag moves the strip, which stays where it was left
        r = windowRect(strip);
        const QPoint from = r.center();
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 5; ++step)
            xdotool({QStringLiteral("mousemove"), QString::number(from.x() - 20 * step), QString::number(from.y() + 60 * step)});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QVERIFY2(waitUntil([&] { return windowRect(strip).top() >= r.top() + 250; }, 10000),
                 qPrintable(QStringLiteral("the strip stands at %1, was at %2").arg(windowRect(strip).top()).arg(r.top())));
        QVERIFY(qAbs(windowRect(strip).left() - (r.left() - 100)) <= 2);
        const QRect dragged = windowRect(strip);
        shot(QStringLiteral("plain-desktop-strip-dragged.png"));
        closeLyricSettings();
        restoreWindow();

        // the next overlay is a process of its own, as after a restart: the strip comes back
        // where it was left, and the place is kept in a file of the user's alone
        openLyricSettings();
        const QString again = overlay();
        QVERIFY2(!again.isEmpty(), "no overlay window on the screen");
        QVERIFY2(waitUntil([&] { return (windowRect(again).topLeft() - dragged.topLeft()).manhattanLength() <= 4; }, 10000),
                 qPrintable(QStringLiteral("the strip came back at %1,%2, was left at %3,%4")
                                .arg(windowRect(again).left()).arg(windowRect(again).top()).arg(dragged.left()).arg(dragged.top())));
        const QFileInfo kept(OverlayStripPlace::defaultPath());
        QVERIFY(kept.exists());
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        closeLyricSettings();
    }

    // A compositor shows the band see-through, and the clicks on the title bar pass it.
    void withACompositorTheBandLetsClicksThrough()
    {
        const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        QVERIFY2(!compositor.isEmpty(), "xcompmgr is not installed (tools/setup-deps)");
        m_compositor.start(compositor, {});
        QVERIFY(m_compositor.waitForStarted(10000));
        openLyricSettings();
        const QString band = overlay();
        QVERIFY2(!band.isEmpty(), "no overlay window on the screen");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QRect r;
        // an overlay that started before the compositor took the screen turns see-through as it does
        // (in a window of its own, which is looked for again)
        QString shown = band;
        QVERIFY(waitUntil([&] {
            shown = windowNamed(kOverlayTitle);
            r = shown.isEmpty() ? QRect() : windowRect(shown);
            return r.width() == screen.width();
        }, 20000));
        // the lyric's height puts the band over the title bar, which still takes the click
        QVERIFY(r.intersects(titleBar()));
        shot(QStringLiteral("composited-desktop-band.png"));
        clickOn(m_program->driver.get(QStringLiteral("maximizeButton")));
        QVERIFY2(waitUntil([&] { return window()->visibility() == QWindow::Maximized; }, 10000),
                 "the click on the title bar did not pass the band");
        closeLyricSettings();
        m_compositor.kill();
        m_compositor.waitForFinished(5000);
        restoreWindow();
    }

    // A song plays and the desktop lyric is turned on in its settings page, which previews it in
    // front of the window while it is in sight. The user goes on to another page, or opens the
    // full-screen player over it: the window is in front, and the overlay goes. Minimised, the
    // window shows the overlay; back through the desktop's media controls or the window manager
    // (a taskbar, a pager, xdotool), the window is in front again and the overlay goes.
    void theOverlayGoesWhenTheWindowComesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the media controls' Raise") << "raise";
        QTest::newRow("the window manager's activation") << "activate";
    }
    void theOverlayGoesWhenTheWindowComesBack()
    {
        QFETCH(QString, how);
        playALongSong();
        // the start opened the full-screen player, as its setting asks: the user closes it
        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        restoreWindow();
        const auto home = qScopeGuard([] {
            FullScreenPlayerFlag::instance().closeFullScreenPlayer();
            while (AppRouter::instance().canPop())
                AppRouter::instance().pop();
        });
        openLyricSettings();
        QVERIFY(waitUntil([&] { return overlayUp(); }, 30000));
        FullScreenPlayerFlag::instance().openFullScreenPlayer();
        QVERIFY2(waitUntil([&] { return overlayDown(); }, 20000), "the overlay covers the full-screen player");
        FullScreenPlayerFlag::instance().closeFullScreenPlayer();
        QVERIFY2(waitUntil([&] { return overlayUp(); }, 30000), "the settings page in sight again previews nothing");
        AppRouter::instance().push(QStringLiteral("/settings/storage"));
        QVERIFY2(waitUntil([&] { return overlayDown(); }, 20000), "the overlay covers the page opened after its settings");
        shot(QStringLiteral("overlay-next-page-") + how + QStringLiteral(".png"));
        const QString mainWindow = QString::number(window()->winId());

        clickOn(m_program->driver.get(QStringLiteral("minimizeButton")));
        QVERIFY(waitUntil([&] { return window()->visibility() == QWindow::Minimized; }, 20000));
        QVERIFY2(waitUntil([&] { return overlayUp(); }, 30000), "the minimised window shows no overlay");

        if (how == QLatin1String("raise")) {
            QVERIFY(runToEnd(QStringLiteral("dbus-send"),
                             {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                              QStringLiteral("--dest=org.mpris.MediaPlayer2.velorin"), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.mpris.MediaPlayer2.Raise")}));
        } else {
            QVERIFY(runToEnd(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), mainWindow}));
        }
        QVERIFY2(waitUntil([&] { return xdotool({QStringLiteral("getactivewindow")}) == mainWindow; }, 20000),
                 "the window did not come back to the front");
        QVERIFY2(waitUntil([&] { return overlayDown(); }, 20000), "the overlay stayed over the window in front");
        shot(QStringLiteral("overlay-raised-") + how + QStringLiteral(".png"));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty(kOnDisplay))
        return runOnPlainDesktop(argc, argv, kOnDisplay);
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QApplication app(argc, argv);
    TestOverlayOnAPlainDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overlay_on_a_plain_desktop.moc"
