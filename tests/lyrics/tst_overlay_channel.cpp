#include "lyrics/desktop_lyric/overlay_process.h"
#include "support/run_task.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

QString overlayProgram()
{
    return qEnvironmentVariable("VELORIN_BUILD_DIR") + QStringLiteral("/src/velorin-lyric-overlay");
}

} // namespace

// The overlay's channel takes the overlay process the program started, and nobody else.
class TestOverlayChannel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFileInfo(overlayProgram()).isExecutable())
            QSKIP("velorin-lyric-overlay is not built");
    }

    void onlyTheStartedOverlayIsAccepted()
    {
        OverlayProcess overlay(overlayProgram());
        QVERIFY(overlay.checkPermission());
        QSignalSpy connected(&overlay.channel(), &OverlayChannelServer::peerConnected);
        QSignalSpy refused(&overlay.channel(), &OverlayChannelServer::peerRefused);
        overlay.show(QStringLiteral("桌面歌词已开启"));
        QVERIFY(overlay.process());
        QVERIFY(connected.wait(20000));
        QVERIFY(overlay.channel().hasPeer());

        // the socket sits in the user's runtime folder, open to the user only
        const QFileInfo socket(overlay.channel().serverPath());
        QCOMPARE(socket.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        QVERIFY(!(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

        // a foreign process (this one) is refused
        QLocalSocket foreign;
        foreign.connectToServer(overlay.channel().serverPath());
        QVERIFY(refused.wait(10000) || refused.size() == 1);
        QCOMPARE(refused.takeFirst().at(0).toLongLong(), QCoreApplication::applicationPid());
        QVERIFY(waitUntil([&] { return foreign.state() == QLocalSocket::UnconnectedState; }, 10000));

        // so is a second overlay, started by someone else with the same address
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOverlayChannelVariable), overlay.channel().serverPath());
        second.setProcessEnvironment(env);
        second.start(overlayProgram(), {});
        QVERIFY(second.waitForStarted(10000));
        QVERIFY(waitUntil([&] { return !refused.isEmpty(); }, 20000));
        QCOMPARE(refused.first().at(0).toLongLong(), second.processId());
        // refused, it has nothing to show and quits
        QVERIFY(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));

        // the accepted overlay is still there, and goes when it is closed
        QVERIFY(overlay.channel().hasPeer());
        QPointer<QProcess> started = overlay.process();
        overlay.close();
        QVERIFY(waitUntil([&] { return !started || started->state() == QProcess::NotRunning; }, 20000));
    }

    // An overlay started without the program's channel says so and stops.
    void overlayWithoutChannelStops()
    {
        QProcess lone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QString::fromLatin1(kOverlayChannelVariable));
        lone.setProcessEnvironment(env);
        lone.start(overlayProgram(), {});
        QVERIFY(lone.waitForFinished(20000));
        QCOMPARE(lone.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestOverlayChannel)
#include "tst_overlay_channel.moc"
