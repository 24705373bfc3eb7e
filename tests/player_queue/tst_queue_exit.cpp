#include "base/app_paths.h"
#include "player/queue/termination_signals.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "settings/settings_store.h"

#include "support/queue_fixture.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

const QString kChild = QStringLiteral("--child");

QString preferencesPath(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("support/preferences.json"));
}

QList<SongRow> fiveSongs()
{
    QList<SongRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << test::songRow(QString::number(i));
    return rows;
}

// The program as far as the queue goes: plays five songs from song 2, reaches 95 s, pauses,
// says so on stdout and runs until it is told to end.
int runChild(const QString& root)
{
    QStandardPaths::setTestModeEnabled(true);
    AppPaths::setRootOverride(root);
    PreferenceStore::instance().open(preferencesPath(root));
    setAppDatabase(test::runTask(openDatabase()));
    const QList<SongRow> rows = fiveSongs();
    test::storeSongs(rows);

    test::QueueSettings settings;
    PlayerService service;
    PlayQueueController& controller = installPlayQueueController(service);
    auto owned = std::make_unique<test::FakeBackend>(controller, settings);
    test::FakeBackend* backend = owned.get();
    service.addPlayer(PlayerType::local, std::move(owned));
    service.setReady();
    quitOnTerminationSignals();

    test::runTask(controller.playPlayQueue(test::pageQueue(test::itemsOf(rows), 2)));
    test::waitUntil([&] { return controller.runningAnnouncements() == 0; });
    backend->positionValue = 95s;
    backend->durationValue = 200s;
    test::runTask(backend->pause());
    backend->report(PlayerEvent::ofPlaying(false));
    std::fputs("paused\n", stdout);
    std::fflush(stdout);

    const int code = QCoreApplication::exec();
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    return code;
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
        child.setArguments({kChild, folder.root()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted(10000));
        QByteArray out;
        for (int i = 0; i < 300 && !out.contains("paused\n"); ++i) {
            if (!child.waitForReadyRead(100) && child.state() == QProcess::NotRunning)
                break;
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("paused\n"), out.constData());

        if (terminate) {
            ::kill(pid_t(child.processId()), SIGTERM);
            QVERIFY(child.waitForFinished(15000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            QTest::qWait(2000);
            child.kill();
            QVERIFY(child.waitForFinished(15000));
        }

        // a fresh start reads the store and the database the child left behind
        GlobalSettings::instance().reset();
        PreferenceStore::instance().open(preferencesPath(folder.root()));
        GlobalSettings::instance().lastPlaylist = readJsonObjectSetting(QStringLiteral("last_playlist"));
        setAppDatabase(test::runTask(openDatabase()));
        {
            PlayQueueController restored;
            QVERIFY(test::runTask(restored.restoreSavedQueue()));
            test::waitUntil([&] { return restored.runningAnnouncements() == 0; });
            QCOMPARE(test::idsOf(restored.queue()->orderedItems()), QStringList({"2", "3", "4", "0", "1"}));
            QCOMPARE(restored.currentItem()->itemId, QString("2"));
            QCOMPARE(restored.queue()->position, 95000);
        }
        PreferenceStore::instance().close();
        setAppDatabase(nullptr);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == kChild)
        return runChild(args.at(2));
    TestQueueExit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_queue_exit.moc"
