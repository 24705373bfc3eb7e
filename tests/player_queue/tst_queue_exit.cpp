/*
 * Checks that a paused queue outlives the process that played it. The program starts itself a
 * second time as a child, which pauses, prints a line and stays in its event loop. The parent
 * waits for that line, ends the child by SIGTERM or by a kill, and then restores the queue from
 * the same folder. That folder carries the state between the two processes; stdout carries just
 * the ready line.
 */
#include "player/player_backend.h"
#include "player/queue/termination_signals.h"
#include "support/queue_exit_child.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace velorin;

namespace {

// The program as far as the queue goes: pauses at 95 s, says so on stdout and runs until it
// is told to end.
int runChild(const QString& root)
{
    test::PlayingQueueChild child(root);
    // Set up before the ready line goes out, because the parent may send SIGTERM as soon as it
    // reads it.
    quitOnTerminationSignals();
    test::runTask(child.backend->pause());
    child.backend->report(PlayerEvent::ofPlaying(false));
    std::fputs("paused\n", stdout);
    // Stdout is a pipe here and so fully buffered; without the flush the line would stay in the
    // child and the parent would wait in vain.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TestQueueExit : public QObject {
    Q_OBJECT

private slots:
    void queueSurvivesTheEndOfTheProcess_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("SIGTERM right after the pause") << true;
        QTest::newRow("killed 2 s after the pause") << false;
    }

    void queueSurvivesTheEndOfTheProcess()
    {
        QFETCH(bool, terminate);
        test::TempAppFolder folder;

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({test::kExitChildArgument, folder.root()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted(10000));
        QByteArray out;
        for (int i = 0; i < 300 && !out.contains("paused\n"); ++i) {
            // A failed wait may be just the 100 ms running out, so the loop gives up early only
            // when the child has ended as well.
            if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning)
                break;
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("paused\n"), out.constData());

        if (terminate) {
            ::kill(pid_t(child.processId()), SIGTERM);
            QVERIFY(child.waitForFinished(15000));
            // The default action of SIGTERM would show up as CrashExit, so a normal exit with code
            // 0 means the child left its event loop in order.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            // A kill lets the child run no more code, so what is restored below must have been
            // written within these 2 s.
            QTest::qWait(2000);
            child.kill();
            QVERIFY(child.waitForFinished(15000));
        }

        // a fresh start reads the store and the database the child left behind
        const test::RestoredQueue restored = test::restoreQueueLeftBy(folder.root());
        QVERIFY(restored.restored);
        QCOMPARE(restored.order, QStringList({"2", "3", "4", "0", "1"}));
        QCOMPARE(restored.current, QString("2"));
        QCOMPARE(restored.positionMs, qint64(95000));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The child role is chosen before QTest sees the arguments, since qExec would take the marker
    // and the folder for test options.
    if (args.size() >= 3 && args.at(1) == test::kExitChildArgument)
        return runChild(args.at(2));
    TestQueueExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queue_exit.moc"
