/*
 * Plays both sides of an exit test from one executable: started with the child argument it is the
 * player program, otherwise it is the test that launches that program. Each row gives a child its
 * own folder, waits for "ready" on its output, makes it leave by one route, then restores the
 * queue from the same folder and checks song and position. The tray watcher and the session
 * manager live in the test process, so its event loop has to keep turning while the child talks to
 * them. One private X server serves the rows.
 */
#include "app/tray/tray_controller.h"
#include "app/window/app_exit.h"
#include "base/app_paths.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/queue/termination_signals.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"
#include "support/fake_player_backend.h"
#include "support/fake_tray_watcher.h"
#include "support/queue_exit_child.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"
#include "support/xvfb_display.h"

#include "fake_session_manager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QSet>
#include <QtEndian>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// The program's exit paths around a playing queue: a window, the tray, the termination
// signals and the session end. It plays five songs from song 2 and reaches 95 s without
// telling anyone, so only a save on the way out can record that position. "close" on stdin
// closes the window.
int runChild(QApplication& app, const QString& root)
{
    // The guard, the tray and the session hook below are all handed this object's service. Locals
    // are destroyed in reverse order, so being declared first keeps the service alive until they
    // are gone.
    test::PlayingQueueChild child(root);
    // The parent clicks and compares the tray entries by their Chinese labels, so the locale must
    // be set before the menu is built.
    setAppLocale(QLocale(QStringLiteral("zh")));
    PlayerService& service = child.service;
    quitOnTerminationSignals();
    saveQueueAtSessionEnd(app, service);

    QWindow window;
    window.resize(1000, 600);
    window.show();
    // The function is passed, not its result, so the guard can ask about the tray when the window
    // closes instead of relying on an answer from startup.
    MainWindowCloseGuard guard(window, service, &TrayController::isTrayAvailable);
    TrayController tray(service, {[&] { return &window; }, {}});
    tray.setTrayIcon();
    tray.setUpTrayMenu();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        // The word is searched for anywhere in the chunk, because a pipe keeps no message borders.
        // End of input (0) and a read error (-1) are both ignored.
        char buffer[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        if (n > 0 && QByteArray(buffer, int(n)).contains("close"))
            window.close();
    });
    // The tray line goes before "ready", so a parent that has seen "ready" already holds the tray
    // answer. Standard output is fully buffered on a pipe; without the flush the parent would wait
    // until its timeout.
    std::printf("tray=%d\nready\n", TrayController::isTrayAvailable() ? 1 : 0);
    std::fflush(stdout);

    return QApplication::exec();
}

// Clicks a tray menu entry through the item's menu on the bus, by its label; answers the labels seen.
QStringList clickTrayEntry(const QString& service, const QString& itemPath, const QString& label)
{
    QDBusInterface item(service, itemPath, QStringLiteral("org.kde.StatusNotifierItem"), QDBusConnection::sessionBus());
    const QString menuPath = item.property("Menu").value<QDBusObjectPath>().path();
    // the whole menu tree: (u revision, (i id, a{sv} properties, av children))
    QDBusMessage get = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                      QStringLiteral("GetLayout"));
    // Start at the root entry (0), go down without a depth limit (-1), and return all properties
    // (empty list).
    get << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    QStringList labels;
    // The reply must carry the revision and the layout. On failure the empty list makes the
    // caller's label comparison fail, with this warning to explain it.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        qWarning("menu %s at %s: %s", qPrintable(menuPath), qPrintable(service), qPrintable(reply.errorMessage()));
        return labels;
    }
    QList<QPair<int, QString>> found;
    // A std::function gives the lambda a name it can call itself by. The argument is a stream, so
    // each node must be read in exactly the order id, properties, children. Unlabelled nodes are
    // left out of the result, and a labelled node is appended after its own children.
    std::function<void(const QDBusArgument&)> walk = [&](const QDBusArgument& node) {
        int id = 0;
        QVariantMap properties;
        node.beginStructure();
        node >> id >> properties;
        node.beginArray();
        while (!node.atEnd()) {
            QDBusVariant child;
            node >> child;
            // Children arrive as variants, each wrapping another node structure, hence the
            // unwrapping before the recursion.
            walk(child.variant().value<QDBusArgument>());
        }
        node.endArray();
        node.endStructure();
        const QString text = properties.value(QStringLiteral("label")).toString();
        if (!text.isEmpty())
            found.append({id, text});
    };
    walk(reply.arguments().at(1).value<QDBusArgument>());
    // in the menu's order, which the layout keeps
    for (const auto& [id, text] : found) {
        labels << text;
        if (text == label) {
            QDBusMessage event = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                                QStringLiteral("Event"));
            // The event takes the entry id, the event name, a data variant and a timestamp; the
            // last two are just zeros here. The call does not wait for an answer, since the click
            // may end the program that would give it.
            event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << uint(0);
            QDBusConnection::sessionBus().call(event, QDBus::NoBlock);
        }
    }
    return labels;
}

// The pictures the tray item offers a desktop's tray host (its IconPixmap: ARGB32 in network order).
QList<QImage> trayIconPictures(const QString& service, const QString& itemPath)
{
    // Calling Get directly leaves the picture list as a raw argument that is taken apart below, so
    // its structure needs no registration with Qt's type system.
    QDBusMessage get = QDBusMessage::createMethodCall(service, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
    QList<QImage> pictures;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return pictures;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        list.beginStructure();
        list >> width >> height >> bytes;
        list.endStructure();
        // Each pixel takes four bytes, so a 16 x 16 picture must bring exactly 1024. Anything else
        // is dropped, which keeps the loop below from reading past the data; the widening cast
        // keeps the product from overflowing an int.
        if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4)
            continue;
        QImage picture(width, height, QImage::Format_ARGB32);
        // Pixel (x, y) starts at byte 4 * (y * width + x): in a picture 16 wide, (3, 2) starts at
        // 140. The big-endian read gives the ARGB value on a host of either byte order.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, qFromBigEndian<quint32>(bytes.constData() + 4 * (y * width + x)));
        pictures << picture;
    }
    list.endArray();
    return pictures;
}

} // namespace

class TestAppExit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus: run under dbus-run-session");
        // The tray speaks to the bus only on a real windowing platform: a private X server.
        const QString failure = m_x.start();
        // Only a missing X server program skips the tests; a failure of another kind fails them.
        if (failure.startsWith(QLatin1String("Xvfb did not start")))
            QSKIP("Xvfb is not installed");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The watcher column decides whether a tray host exists for the child, which the child's
    // "tray=" line must then confirm.
    void everyExitSavesTheQueue_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("watcher");
        QTest::newRow("tray Exit") << QStringLiteral("tray") << true;
        QTest::newRow("SIGTERM") << QStringLiteral("sigterm") << true;
        QTest::newRow("SIGINT") << QStringLiteral("sigint") << false;
        QTest::newRow("window close without a tray") << QStringLiteral("close") << false;
        QTest::newRow("session end") << QStringLiteral("session") << true;
    }

    void everyExitSavesTheQueue()
    {
        QFETCH(QString, way);
        QFETCH(bool, watcher);
        // The folder, the watcher and the session manager are declared before the process, so they
        // outlive it on every way out of this function.
        test::TempAppFolder folder;
        std::unique_ptr<test::FakeTrayWatcher> tray;
        if (watcher) {
            tray = std::make_unique<test::FakeTrayWatcher>();
            QVERIFY(tray->start());
        }
        QProcessEnvironment environment = m_x.programEnvironment();
        std::unique_ptr<test::FakeSessionManager> session;
        // The manager has to listen before the child starts, because its address reaches the child
        // only through the environment.
        if (way == QLatin1String("session")) {
            session = std::make_unique<test::FakeSessionManager>();
            const QString failure = session->start();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            environment.insert(QStringLiteral("SESSION_MANAGER"), session->address());
        }

        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({test::kExitChildArgument, folder.root()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray out;
        connect(&child, &QProcess::readyReadStandardOutput, &child, [&] { out += child.readAllStandardOutput(); });
        child.start();
        // A failed check returns from the function at once; this guard then ends a child that is
        // still running.
        const auto stopChild = qScopeGuard([&] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(5000);
            }
        });
        // the child asks this process's watcher while it starts: wait with the event loop running
        QTRY_VERIFY_WITH_TIMEOUT(out.contains("ready\n") || child.state() == QProcess::NotRunning, 20000);
        // The wait above also stops when the child dies, so a crash at startup is reported here
        // without sitting out the 20 seconds.
        QVERIFY2(out.contains("ready\n"), out.constData());
        QVERIFY2(out.contains(watcher ? "tray=1" : "tray=0"), out.constData());

        if (way == QLatin1String("tray")) {
            QTRY_VERIFY_WITH_TIMEOUT(!tray->itemService().isEmpty(), 10000);
            // the host gets the program's icon at the small sizes trays draw: the blue tile, see-through corners
            QList<QImage> icons;
            // The macro evaluates its condition repeatedly, so the assignment asks the item again
            // each time and leaves the last answer in icons.
            QTRY_VERIFY_WITH_TIMEOUT(!(icons = trayIconPictures(tray->itemService(), tray->itemPath())).isEmpty(), 20000);
            QSet<int> sizes;
            for (const QImage& icon : icons) {
                sizes << icon.width();
                // The sample lies left of the centre at half height: (3, 8) in a 16 x 16 picture.
                const QColor middle = icon.pixelColor(icon.width() / 5, icon.height() / 2);
                QVERIFY2(middle.alpha() == 255 && middle.blue() > middle.red() + 60, qPrintable(middle.name(QColor::HexArgb)));
                QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
            }
            // Further sizes are allowed; these four must be present.
            for (int size : {16, 22, 24, 32})
                QVERIFY2(sizes.contains(size), qPrintable(QString::number(size)));
            // The click is sent while the labels are collected, so the child may already be
            // leaving when they are compared. The comparison is exact, in both order and number.
            const QStringList labels = clickTrayEntry(tray->itemService(), tray->itemPath(), QStringLiteral("退出"));
            QCOMPARE(labels, (QStringList{QStringLiteral("播放/暂停"), QStringLiteral("上一曲"), QStringLiteral("下一曲"),
                                          QStringLiteral("退出")}));
        } else if (way == QLatin1String("sigterm")) {
            ::kill(pid_t(child.processId()), SIGTERM);
        } else if (way == QLatin1String("sigint")) {
            ::kill(pid_t(child.processId()), SIGINT);
        } else if (way == QLatin1String("session")) {
            // the logout asks the program to save, then the session may end it at any moment
            QTRY_VERIFY_WITH_TIMEOUT(session->registeredClients() == 1, 20000);
            // Only registered clients are asked to save, so calling this before the wait above has
            // succeeded would ask nobody.
            session->endSession();
            QTRY_VERIFY_WITH_TIMEOUT(session->savesDone() == 1, 15000);
            QVERIFY(session->allSaved());
            // A kill cannot be handled, so the child gets no orderly exit in which to save; the
            // queue found below must come from before this point.
            child.kill();
        } else {
            child.write("close\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 15000);
        // The session row's child was killed and cannot report a normal exit, so only the other
        // rows must end with code 0.
        if (!session) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }

        // a fresh start finds the queue where the child left it
        const test::RestoredQueue restored = test::restoreQueueLeftBy(folder.root());
        QVERIFY(restored.restored);
        QCOMPARE(restored.current, QStringLiteral("2"));
        QCOMPARE(restored.positionMs, qint64(95000));
    }

private:
    test::XvfbDisplay m_x;
};

// The child branch is decided before an application object exists, since a process may hold only
// one and the child needs the full QApplication. The loop stops one short of the end, so the child
// argument counts only when a folder follows it.
int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == test::kExitChildArgument) {
            QApplication app(argc, argv);
            return runChild(app, QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    // The test side opens no window, so the core application suffices, and it does not depend on a
    // display.
    QCoreApplication app(argc, argv);
    TestAppExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_exit.moc"
