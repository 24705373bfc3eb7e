/*
 * Starts the overlay program on a virtual X display, above a second window, and judges it by
 * screenshots. One binary plays three parts, chosen in main(): test runner, blue window
 * (--backdrop) and screenshot taker (--grab). The runner has no GUI application of its own, so
 * drawing and grabbing happen in child processes. initTestCase() has to bring up display,
 * compositor and backdrop in that order before an overlay starts. The tests then drive the overlay
 * through SyncFixture and poll grab() until the lyric text appears.
 */
#include "desktop_lyric_fixture.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "support/run_task.h"
#include "support/xvfb_display.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Painted by the backdrop process and compared exactly in the runner. All three channels lie under
// the limit in nearWhite(), so the backdrop cannot be taken for lyric text.
const QColor kBackdrop(40, 90, 160);

QString overlayProgram()
{
    return qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/src/velorin-lyric-overlay");
}

// Another program's window under the overlay: a blue page with a caption.
class Backdrop : public QRasterWindow {
protected:
    // The caption is black and centred in 1280 by 800, around (640, 400), away from the pixels the
    // tests read: rows 40 to 83 and the points (5, 5) and (640, 700).
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), kBackdrop);
        p.setPen(Qt::black);
        QFont f = p.font();
        f.setPixelSize(28);
        p.setFont(f);
        p.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, QStringLiteral("Another program's window"));
    }
};

int runBackdrop(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    Backdrop window;
    window.setTitle(QStringLiteral("Another program"));
    window.setGeometry(0, 0, 1280, 800);
    window.show();
    return app.exec();
}

// Window 0 stands for the whole screen, so overlay and backdrop end up in one picture. The exit
// code is 0 only if the file was written, and grab() relies on that.
int runGrab(int argc, char* argv[], const QString& path)
{
    QGuiApplication app(argc, argv);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(path) ? 0 : 1;
}

bool nearWhite(QRgb c)
{
    return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220;
}

} // namespace

// The real overlay process on a real X server, over another window.
class TestOverlayOnScreen : public QObject {
    Q_OBJECT

    XvfbDisplay m_xvfb;
    QProcess m_compositor;
    QProcess m_backdrop;

    // Blocks until a child process has saved the screen to path. A timeout, a failing exit code or
    // an unreadable file gives a null image, which the callers take as "not yet" and try again.
    QImage grab(const QString& path)
    {
        QProcess grabber;
        grabber.setProcessEnvironment(m_xvfb.programEnvironment());
        grabber.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--grab"), path});
        if (!grabber.waitForFinished(30000) || grabber.exitCode() != 0)
            return {};
        return QImage(path);
    }

private slots:
    void initTestCase()
    {
        if (!QFileInfo(overlayProgram()).isExecutable())
            QSKIP("velorin-lyric-overlay is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed");
        const QString error = m_xvfb.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Without a compositing manager an X server shows a translucent window as opaque.
        const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        QVERIFY2(!compositor.isEmpty(), "xcompmgr is not installed (tools/setup-deps)");
        m_compositor.setProcessEnvironment(m_xvfb.programEnvironment());
        m_compositor.start(compositor, {});
        QVERIFY(m_compositor.waitForStarted(10000));
        m_backdrop.setProcessEnvironment(m_xvfb.programEnvironment());
        m_backdrop.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--backdrop")});
        QVERIFY(m_backdrop.waitForStarted(10000));
        // mapped before the overlay, so that the overlay is the one on top
        QProcess mapped;
        mapped.setProcessEnvironment(m_xvfb.programEnvironment());
        // --sync makes xdotool wait for a visible window of that name, and timeout ends it after
        // 60 seconds with a non-zero code. The 70 seconds allowed below are longer, so a window
        // that never shows is reported through the exit code.
        mapped.start(QStringLiteral("timeout"), {QStringLiteral("60"), QStringLiteral("xdotool"), QStringLiteral("search"),
                                                 QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("Another program")});
        QVERIFY(mapped.waitForFinished(70000));
        QCOMPARE(mapped.exitCode(), 0);
        // the overlay process takes the display from this process's environment
        const QProcessEnvironment env = m_xvfb.programEnvironment();
        qputenv("DISPLAY", env.value("DISPLAY").toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // the X libraries trip the sanitizer's strict string checks; the display's options leave them out
        qputenv("ASAN_OPTIONS", env.value("ASAN_OPTIONS").toLocal8Bit());
    }

    void cleanupTestCase()
    {
        for (QProcess* p : {&m_backdrop, &m_compositor}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void overlayOverAnotherWindow()
    {
        SyncFixture<OverlayProcess> f(overlayProgram());
        f.settings.desktopLyricTextSize = 30;
        f.settings.desktopLyricOffset = 40;
        f.settings.desktopLyricDisplayType = DesktopLyricDisplayType::doubleLine;
        // The spy has to exist before playback starts, since that shows the overlay and its
        // connection could otherwise be missed.
        QSignalSpy connected(&f.overlay.channel(), &OverlayChannelServer::peerConnected);
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        QVERIFY(f.sync->overlayShown());
        QVERIFY(connected.wait(30000));
        f.line(3, QStringLiteral("月光照在窗前 The moonlight on the window"), QStringLiteral("next: 第二行 second line"));

        // the window carries its title
        QProcess search;
        search.setProcessEnvironment(m_xvfb.programEnvironment());
        const QDir shots(qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/lyric-overlay-shots"));
        shots.mkpath(QStringLiteral("."));
        const QString path = shots.filePath(QStringLiteral("overlay-over-window.png"));
        // Kept outside the lambda because the pixel checks below read the last picture. They are
        // reached only when drawn is true, so shot is not null there.
        QImage shot;
        // the overlay draws once it has the state; take pictures until the white text is there
        const bool drawn = waitUntil([&] {
            shot = grab(path);
            if (shot.isNull())
                return false;
            // The scan leaves 300 pixels free on either side of the 1280 wide backdrop and covers
            // rows 40 to 83, starting at the offset set above. One near-white pixel is enough.
            for (int x = 300; x < 980; ++x) {
                for (int y = 40; y < 84; ++y) {
                    if (nearWhite(shot.pixel(x, y)))
                        return true;
                }
            }
            return false;
        }, 60000);
        QVERIFY2(drawn, qPrintable(path));
        // through the transparent strip, and below it, the other window shows
        QCOMPARE(QColor(shot.pixel(5, 5)), kBackdrop);
        QCOMPARE(QColor(shot.pixel(640, 700)), kBackdrop);
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("桌面歌词已开启")});
        QVERIFY(search.waitForFinished(10000));
        QVERIFY2(!search.readAllStandardOutput().trimmed().isEmpty(), "no window titled 桌面歌词已开启");

        // paused in the background: the hint, then closed when the idle check runs
        f.setPlaying(false);
        // Taken before the close, because the QProcess may be deleted with it; a null pointer then
        // counts as ended too.
        QPointer<QProcess> process = f.overlay.process();
        f.timers.fire();
        QVERIFY(!f.sync->overlayShown());
        QVERIFY(waitUntil([&] { return !process || process->state() == QProcess::NotRunning; }, 20000));
    }

    // The overlay process killed from outside: the program notices, feeds nothing into the gone
    // channel, and starts a new overlay at the next line, which draws it.
    void aKilledOverlayComesBackAtTheNextLine()
    {
        SyncFixture<OverlayProcess> f(overlayProgram());
        f.settings.desktopLyricTextSize = 30;
        f.settings.desktopLyricOffset = 40;
        QSignalSpy connected(&f.overlay.channel(), &OverlayChannelServer::peerConnected);
        f.lifecycle("AppLifecycleState.paused");
        f.setPlaying(true);
        QVERIFY(connected.wait(30000));
        QPointer<QProcess> first = f.overlay.process();
        QVERIFY(first);
        const qint64 pid = first->processId();
        QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-KILL"), QString::number(pid)});
        QVERIFY(waitUntil([&] { return !f.sync->overlayShown(); }, 20000));
        QVERIFY(!f.overlay.process());

        f.line(1, QStringLiteral("回来了 back again"), QString());
        QVERIFY(f.sync->overlayShown());
        QVERIFY(f.overlay.process());
        QVERIFY(f.overlay.process()->processId() != pid);
        // wait() is satisfied only by a signal that comes after this call, so the first overlay's
        // connection does not count.
        QVERIFY(connected.wait(30000));
        const QString path = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR")).filePath(QStringLiteral("lyric-overlay-shots/overlay-after-kill.png"));
        QVERIFY2(waitUntil([&] {
            const QImage shot = grab(path);
            // The null check sits in the loop condition: a failed grab skips the scan, returns
            // false and is tried again until the 60 seconds are over.
            for (int x = 300; !shot.isNull() && x < 980; ++x) {
                for (int y = 40; y < 84; ++y) {
                    if (nearWhite(shot.pixel(x, y)))
                        return true;
                }
            }
            return false;
        }, 60000), qPrintable(path));
        f.sync->closeDesktopLyric(true);
    }
};

int main(int argc, char* argv[])
{
    // The parts are told apart before an application object exists, since a process may have only
    // one at a time and the two child parts need a QGuiApplication. --grab without a path falls
    // through to the test run.
    if (argc >= 2 && qstrcmp(argv[1], "--backdrop") == 0)
        return runBackdrop(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--grab") == 0)
        return runGrab(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestOverlayOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overlay_on_screen.moc"
