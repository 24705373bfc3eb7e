// The download page over its real controller, the real queue and a real database: rows in
// queue order with their status lines, a tap pauses or resumes, the button removes, the
// commands act on all; progress snapshots redraw the row of their task.
#include "app/theme/app_theme.h"
#include "base/event_bus.h"
#include "database/download_task_store.h"
#include "model/app_localizations.h"
#include "model/background_task_event.h"
#include "pages/downloads/download_manage_controller.h"
#include "pages/downloads/download_settings_controller.h"
#include "settings/global_settings.h"
#include "database/song_store.h"
#include "pages/downloads/download_task_texts.h"
#include "pages_server_setup/page_shots.h"
#include "player/downloads/download_manager.h"
#include "player/downloads/download_names.h"
#include "base/steady_clock.h"
#include "fakes/hostile/hostile_server.h"
#include "server/config/server_config_list.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/fake_http_server.h"
#include "support/streaming_service.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Drives the downloads page, its settings panel and the text helpers behind its rows. One fixture
// holds a queue without network, so stored tasks change just when a test changes them; the other
// runs a real transfer against a server that stalls. The page learns of changes in two ways: a
// task fired on the event bus is a progress snapshot for the row with its id, while a background
// task event makes the page read the database again. Clicks and reloads finish later, so tests
// wait for the visible or stored result instead of checking at once.
DownloadTask task(const QString& id, const QString& title, DownloadStatus status, qint64 created)
{
    DownloadTask t;
    t.id = id;
    t.title = title;
    t.suffix = QStringLiteral("mp3");
    t.status = status;
    // Tests pass small numbers such as 10 and 20, as just their order counts.
    t.createTime = QDateTime::fromMSecsSinceEpoch(created);
    return t;
}

// The page over a queue that cannot start a transfer. Its environments hold pointers to the
// members, so an instance must stay where it was built.
struct Page {
    DatabaseFixture db;
    DownloadManager manager;
    QStringList toasts;
    std::unique_ptr<DownloadManageController> controller;
    // Declared last and so destroyed first, while the controller it shows is still alive.
    QmlTestView view{{1000, 600}};

    explicit Page(QList<DownloadTask> tasks)
    {
        // no network: the runner never starts, the rows stay as the page leaves them
        manager.environment().networkUsable = [] { return false; };
        // No server either, which also shows that the commands work on the stored tasks without
        // one.
        manager.environment().currentServer = [] { return std::shared_ptr<MusicService>(); };
        // Stored before the controller is made, so its first load already finds them.
        runTask(insertDownloadTasks(std::move(tasks)));
        DownloadManageEnvironment env = DownloadManageEnvironment::programDefaults();
        env.manager = [this] { return &manager; };
        env.showPlainToast = [this](const QString& text) { toasts << text; };
        controller = std::make_unique<DownloadManageController>(env);
    }
    // True once the page is loaded and the controller has read the tasks. The row items may appear
    // a little later, so tests that touch a row wait for it themselves.
    bool open()
    {
        return loadPageOver(view, QStringLiteral("DownloadsPage"), controller.get())
            && waitUntil([&] { return controller->loaded(); });
    }
    QString text(const QString& name) { return view.get(name)->property("text").toString(); }
    // Reads the statuses from the database, not from the page, so a test can tell that a command
    // was kept and not merely shown.
    QList<DownloadStatus> stored()
    {
        QList<DownloadStatus> out;
        for (const DownloadTask& t : runTask(allDownloadTasks()))
            out << t.status;
        return out;
    }
};

// The failed task is the oldest (5 against 10 and 20) and yet comes last in the list, which shows
// that status sorts before creation time.
QList<DownloadTask> threeTasks()
{
    return {task("k1", "Artist - First", DownloadStatus::pending, 10),
            task("k2", "Artist - Second", DownloadStatus::pending, 20),
            task("k3", "Third", DownloadStatus::failed, 5)};
}

// The download page over a real queue whose one download ("Artist - Held") the server stops
// sending after 64,000 bytes, twice: once tried again after a pause on the clock, then failed.
struct StalledDownload {
    DatabaseFixture db;
    FakeHttpServer fake;
    // Built from the address of the server above it, so the order of these two members matters.
    HostileServer hostile{fake.url()};
    CurrentServerFixture current{[](ServerConfig& config, HttpClient* http) {
        return std::make_shared<StreamingService>(MusicServerType::jellyfin, config, http);
    }};
    // The download environment keeps a pointer to this clock, so it is declared before the manager
    // and outlives it.
    ManualSteadyClock clock;
    QString folder;
    std::unique_ptr<DownloadManager> manager;
    std::unique_ptr<DownloadManageController> controller;
    QmlTestView view{{1000, 600}};

    StalledDownload()
    {
        // The body is announced with 300,000 bytes and stops after 64,000, so the transfer is well
        // under way when it stalls.
        hostile.misbehave("/rest/stream", Hostility::stall);
        hostile.setBodyBytes(300000);
        hostile.setStallAfterBytes(64000);
        // Points the current server's address at the misbehaving one, so the download goes through
        // it.
        current.config->servers().front()->hosts = {HostInfo{hostile.baseUrl(), true}};
        GlobalSettings::instance().reset();
        folder = QDir(db.folder.root()).filePath(QStringLiteral("music"));
        // Sends the finished file into the test's own folder. It is a process-wide setting, which
        // is why the destructor resets the settings.
        GlobalSettings::instance().transform.lastDownloadPath = folder;
        DownloadEnvironment env;
        env.clock = &clock;
        env.timeouts.watchIntervalMs = 5;
        // An hour, because failOnThePage() pushes the test's clock on second by second: the
        // connect limit must not run out before the stall is noticed.
        env.timeouts.connectMs = 3600 * 1000;
        // One delay means one more try: the first attempt, 2000 ms on the clock, then the second
        // and last.
        env.retryDelaysMs = {2000};
        manager = std::make_unique<DownloadManager>(env);
        DownloadManageEnvironment pageEnv = DownloadManageEnvironment::programDefaults();
        pageEnv.manager = [this] { return manager.get(); };
        controller = std::make_unique<DownloadManageController>(pageEnv);
    }
    ~StalledDownload() { GlobalSettings::instance().reset(); }

    // The text of the first row; the row must already be there.
    QString status() { return view.get(QStringLiteral("downloadStatus_0"))->property("text").toString(); }

    // Opens the page, queues the song and moves the clock on until the row shows the failure.
    bool failOnThePage()
    {
        // The page opens before the song is queued, so the row has to arrive through an update and
        // not through the first load.
        if (!loadPageOver(view, QStringLiteral("DownloadsPage"), controller.get()))
            return false;
        // Title, artist and suffix together give the name "Artist - Held.mp3", which the retry
        // test looks for.
        Song song = fixtureSong(QStringLiteral("1"));
        song.title = QStringLiteral("Held");
        song.artists = {QStringLiteral("Artist")};
        song.suffix = QStringLiteral("mp3");
        const SongRow row = SongRow::fromServer(song);
        runTask(saveSongs({row}));
        runTask(manager->queueSongDownloads({row}, AudioQuality::origin));
        // The clock must stand still until the transfer has reached its stall at exactly 64,000
        // bytes; time moved on earlier would fall into the connecting phase.
        if (!waitUntil([&] { return hostile.bytesSent() == 64000 && view.find(QStringLiteral("downloadStatus_0"), true); }, 20000))
            return false;
        // Each poll adds a second to the clock, which carries it past the stall limit, the pause
        // and the second stall. Database, queue and page reach the end at different moments, so
        // all are asked: a stored failure, a visible retry, an idle queue and the reason in the
        // row.
        return waitUntil([&] {
            clock.advance(std::chrono::seconds(1));
            const DownloadFailure failure = storedFailure();
            return failure.failed() && view.find(QStringLiteral("downloadRetry_0"), true) && !manager->running()
                && status().contains(downloadFailureText(failure));
        }, 30000);
    }
    // Why the one task failed, as its row keeps it.
    DownloadFailure storedFailure()
    {
        const QList<DownloadTask> tasks = runTask(allDownloadTasks());
        // Without a stored task a default failure is returned, so callers can poll before the task
        // exists.
        return tasks.isEmpty() ? DownloadFailure{} : DownloadFailure::fromStored(tasks.first().failureKind, tasks.first().failureDetail);
    }
};

// A song of the server `serverId` (of the fixture's kind and section), stored, with its paused task.
SongRow pausedSongOf(const QString& serverId, const QString& itemId, const QString& title)
{
    Song song = fixtureSong(itemId, QStringLiteral("subsonic"), serverId);
    song.title = title;
    song.artists = {QStringLiteral("Artist")};
    song.suffix = QStringLiteral("mp3");
    const SongRow row = SongRow::fromServer(song);
    runTask(saveSongs({row}));
    DownloadTask paused = downloadTaskFromSong(row, AudioQuality::origin, AudioFormat::mp3, QDateTime::currentDateTime());
    // Set before the task is stored, so the queue never sees it as waiting to be started.
    paused.status = DownloadStatus::paused;
    runTask(insertDownloadTasks({paused}));
    return row;
}

} // namespace

class TestDownloadsPage : public QObject {
    Q_OBJECT

private slots:
    // Set for each test anew, since Qt drops the patterns when a test function ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    // rowStatus is the stored row's own status. The columns status, received and total describe
    // the snapshot and are ignored where snapshot is false; quality goes onto the row, and the
    // snapshot copies it.
    void statusLines_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("quality");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("line");
        const int pending = int(DownloadStatus::pending);
        const int downloading = int(DownloadStatus::downloading);
        const int origin = int(AudioQuality::origin);
        const int standard = int(AudioQuality::standard);
        QTest::newRow("no snapshot") << "en" << pending << false << 0 << origin << 0LL << 0LL << "Pending";
        // Two things make this line: a quality other than the original, and no byte received yet.
        QTest::newRow("transcoding") << "en" << pending << true << downloading << standard << 0LL << 0LL << "Server is transcoding...";
        // nothing is transcoded at the original quality: it waits for the answer as any download
        QTest::newRow("original, no answer yet") << "en" << pending << true << downloading << origin << 0LL << 0LL << "Downloading";
        // 512 of 2048 bytes is a quarter, always written with two decimals.
        QTest::newRow("quarter") << "en" << pending << true << downloading << origin << 512LL << 2048LL << "Downloading 25.00%";
        // A total of -1 gives no percentage, and since 10 bytes have come the server is no longer
        // shown as transcoding.
        QTest::newRow("unknown size") << "en" << pending << true << downloading << standard << 10LL << -1LL << "Downloading";
        // The snapshot's status wins over the row's own, which is still pending.
        QTest::newRow("failed") << "en" << pending << true << int(DownloadStatus::failed) << origin << 10LL << 20LL << "Failed";
        QTest::newRow("zh paused") << "zh" << int(DownloadStatus::paused) << false << 0 << origin << 0LL << 0LL << "已暂停";
        QTest::newRow("zh transcoding") << "zh" << pending << true << downloading << standard << 0LL << 0LL << "服务端转码中……";
        QTest::newRow("zh original, no answer yet") << "zh" << pending << true << downloading << origin << 0LL << 0LL << "正在下载";
        QTest::newRow("zh quarter") << "zh" << pending << true << downloading << origin << 1LL << 3LL << "正在下载 33.33%";
    }
    void statusLines()
    {
        QFETCH(QString, locale);
        QFETCH(int, rowStatus);
        QFETCH(bool, snapshot);
        QFETCH(int, status);
        QFETCH(int, quality);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, line);
        setAppLocale(QLocale(locale));
        DownloadTask row = task("k", "T", DownloadStatus(rowStatus), 1);
        row.quality = AudioQuality(quality);
        std::optional<DownloadTask> progress;
        if (snapshot) {
            // Copying the row gives the snapshot the same id, which is what ties the two together.
            progress = row;
            progress->status = DownloadStatus(status);
            progress->downloadedBytes = received;
            progress->totalBytes = total;
        }
        QCOMPARE(downloadStatusLine(row, progress), line);
        // a snapshot of another task leaves the row's own label
        if (progress) {
            // With a foreign id the snapshot is ignored, and the label comes from the stored
            // status alone.
            progress->id = QStringLiteral("other");
            QCOMPARE(downloadStatusLine(row, progress), downloadStatusLabel(row.status));
        }
    }

    // The rows in status then creation order; a tap pauses a pending task and resumes it again.
    void tappingPausesAndResumes()
    {
        Page p(threeTasks());
        QVERIFY(p.open());
        QCOMPARE(p.text("pageTitle"), QStringLiteral("Download Manage"));
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadTitle_2"), true); }));
        QCOMPARE(p.text("downloadTitle_0"), QStringLiteral("Artist - First"));
        QCOMPARE(p.text("downloadTitle_2"), QStringLiteral("Third"));
        QCOMPARE(p.text("downloadStatus_2"), QStringLiteral("Failed"));
        // At least one task is still waiting, so the shared button offers to pause.
        QCOMPARE(p.controller->toggleAllText(), QStringLiteral("Pause All"));
        p.view.click(p.view.get(QStringLiteral("downloadRow_0")));
        // The first song is looked for in row 1: pausing it leaves the second song as the one
        // pending task, which moves up to row 0.
        QVERIFY(waitUntil([&] { return p.text("downloadStatus_1") == QLatin1String("Paused"); }));
        // the paused row moves below the pending one
        QCOMPARE(p.text("downloadTitle_0"), QStringLiteral("Artist - Second"));
        QCOMPARE(p.text("downloadTitle_1"), QStringLiteral("Artist - First"));
        // The same song again, now one row lower. Resumed, its creation time of 10 puts it back
        // ahead of the one made at 20.
        p.view.click(p.view.get(QStringLiteral("downloadRow_1")));
        QVERIFY(waitUntil([&] { return p.text("downloadStatus_0") == QLatin1String("Pending")
                                       && p.text("downloadTitle_0") == QLatin1String("Artist - First"); }));
    }

    void theCommandsActOnAll()
    {
        Page p(threeTasks());
        QVERIFY(p.open());
        p.view.click(p.view.get(QStringLiteral("downloadsToggleAll")));
        // Pausing leaves the failed task as it is; the two pending ones change.
        QVERIFY(waitUntil([&] { return p.stored() == QList<DownloadStatus>{DownloadStatus::paused, DownloadStatus::paused, DownloadStatus::failed}; }));
        QVERIFY(waitUntil([&] { return p.controller->toggleAllText() == QLatin1String("Start All"); }));
        // the command bar's buttons are made again when their label changes: click the ones shown now
        const auto toggleShows = [&](const char* label) {
            // Finds the button afresh on each poll and reads the label from its model data, since
            // the item seen before may have been replaced.
            return waitUntil([&] {
                QQuickItem* button = p.view.find(QStringLiteral("downloadsToggleAll"), true);
                return button && button->property("modelData").toMap().value(QStringLiteral("label")) == QLatin1String(label);
            });
        };
        QVERIFY(toggleShows("Start All"));
        p.view.pointAndClick(p.view.get(QStringLiteral("downloadsToggleAll")));
        // Starting all takes in the failed task as well, so three tasks are pending again.
        QVERIFY(waitUntil([&] { return p.stored() == QList<DownloadStatus>(3, DownloadStatus::pending); }));
        QVERIFY(toggleShows("Pause All"));
        // what the page shows goes, with a current server or none
        p.view.click(p.view.get(QStringLiteral("downloadsCancelAll")));
        QVERIFY(waitUntil([&] { return p.stored().isEmpty() && p.view.find(QStringLiteral("downloadsEmpty"), true); }));
        // The notice is for an empty list alone: the first cancel had tasks to remove and stays
        // silent, the second brings the toast.
        QVERIFY(p.toasts.isEmpty());
        QVERIFY(toggleShows("Start All"));
        p.view.click(p.view.get(QStringLiteral("downloadsCancelAll")));
        QVERIFY(waitUntil([&] { return p.toasts == QStringList{"No download task"}; }));
    }

    // A reload (a song finished, another was queued) leaves the command bar's buttons where
    // they are: a button made again under the pointer loses the click that was meant for it.
    void theCommandsStayThroughReloads()
    {
        QList<DownloadTask> tasks = threeTasks();
        tasks << task("k4", "Fourth", DownloadStatus::pending, 40);
        Page p(tasks);
        QVERIFY(p.open());
        // A QPointer turns null when its item is destroyed, so it tells a button that was kept
        // from one that was made again.
        const QPointer<QQuickItem> cancelAll = p.view.get(QStringLiteral("downloadsCancelAll"));
        QVERIFY(cancelAll);
        for (int i = 0; i < 3; ++i) {
            // Created before the event is fired, so the signal of the reload cannot be missed.
            QSignalSpy reloaded(p.controller.get(), &DownloadManageController::tasksChanged);
            // a pending task stays: the toggle's label is the same
            runTask(removeDownloadTask(QStringLiteral("k%1").arg(i + 1)));
            appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::downloadAudio, true});
            QVERIFY(reloaded.wait(5000));
            // Gives the view time to act on the new tasks; a button replaced by the reload would
            // be gone by the check below.
            processEvents(50);
            QVERIFY2(cancelAll, qPrintable(QStringLiteral("made again by reload %1").arg(i + 1)));
        }
    }

    // The page the route builds, over the program's own queue: Cancel All removes every task it
    // lists, the current server's and another server's alike.
    void cancelAllActsOnEveryServersTasks()
    {
        DatabaseFixture db;
        CurrentServerFixture current([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<StreamingService>(MusicServerType::subsonic, config, http);
        });
        pausedSongOf(QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("First A"));
        pausedSongOf(QStringLiteral("S1"), QStringLiteral("2"), QStringLiteral("Second A"));
        // the user adds server B and makes it the current one, where a song is queued too
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("bo");
        ServerConfig::Options options;
        options.id = QStringLiteral("S2");
        addServer(*current.config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                                        {credentials}, options), true);
        // The manager takes up the changed config here. The check that follows makes sure the
        // first two tasks now belong to a server that is not the current one.
        musicServiceManager().loadConfig(*current.config);
        QCOMPARE(musicServiceManager().currentMusicServer()->server().id(), QStringLiteral("S2"));
        pausedSongOf(QStringLiteral("S2"), QStringLiteral("3"), QStringLiteral("Third B"));

        QmlTestView view({1000, 600});
        // No controller is handed in, unlike in the other tests, so the page works on the
        // program's own queue.
        QVERIFY(view.load(QStringLiteral("DownloadsPage { anchors.fill: parent }")));
        // A third row means that tasks of both servers are listed before Cancel All is clicked.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("downloadTitle_2"), true); }));
        view.click(view.get(QStringLiteral("downloadsCancelAll")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("downloadsEmpty"), true); }, 10000));
        QVERIFY(runTask(allDownloadTasks()).isEmpty());
        // The queue also counts its tasks in memory, so the database and the running object are
        // checked separately.
        QVERIFY(waitUntil([&] { return DownloadManager::instance().taskCount() == 0; }));
    }

    // Several songs download at once: each row shows its own transfer.
    void eachDownloadingRowShowsItsProgress()
    {
        Page p(threeTasks());
        QVERIFY(p.open());
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadStatus_1"), true); }));
        for (const auto& [id, received] : {std::pair{"k1", 512}, std::pair{"k2", 1024}}) {
            // The row is found by the snapshot's id; the empty title does no harm to the status
            // line.
            DownloadTask snapshot = task(QString::fromLatin1(id), "", DownloadStatus::downloading, 0);
            snapshot.downloadedBytes = received;
            snapshot.totalBytes = 2048;
            appEventBus().fire(snapshot);
        }
        // 512 / 2048 is 25% and 1024 / 2048 is 50%. Both must stand at once, so the second
        // snapshot may not displace the first.
        QVERIFY(waitUntil([&] { return p.text("downloadStatus_0") == QLatin1String("Downloading 25.00%")
                                       && p.text("downloadStatus_1") == QLatin1String("Downloading 50.00%"); }));
    }

    void deletingARowAndTheEmptyList()
    {
        Page p({task("k1", "Only", DownloadStatus::pending, 1)});
        QVERIFY(p.open());
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadDelete_0"), true); }));
        p.view.click(p.view.get(QStringLiteral("downloadDelete_0")));
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadsEmpty"), true); }));
        QCOMPARE(p.text("downloadsEmptyText"), QStringLiteral("No download task"));
        // The row has left the database too, not just the view.
        QVERIFY(p.stored().isEmpty());
        // With nothing listed the toggle has no task to act on and answers with the notice.
        p.view.click(p.view.get(QStringLiteral("downloadsToggleAll")));
        QVERIFY(waitUntil([&] { return p.toasts == QStringList{"No download task"}; }));
    }

    void progressRedrawsItsRow()
    {
        Page p(threeTasks());
        QVERIFY(p.open());
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadStatus_1"), true); }));
        DownloadTask snapshot = task("k2", "Artist - Second", DownloadStatus::downloading, 20);
        snapshot.downloadedBytes = 512;
        snapshot.totalBytes = 2048;
        // Nothing is written to the database: the row's new text comes from the event alone.
        appEventBus().fire(snapshot);
        QVERIFY(waitUntil([&] { return p.text("downloadStatus_1") == QLatin1String("Downloading 25.00%"); }));
        // The neighbouring row has no snapshot and keeps its stored status.
        QCOMPARE(p.text("downloadStatus_0"), QStringLiteral("Pending"));
    }

    // A reload after a song finishes or a task comes keeps the list where the user scrolled it,
    // and redraws only the rows whose task changed.
    void reloadsKeepTheScrollPlace_data()
    {
        // removed and progressed hold task ids, empty for none. The count after the reload follows
        // from 40 rows: 39 with one gone, 41 with one more, 40 with both.
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("progressed");
        QTest::newRow("a row above the view finishes") << "k02" << false << 39 << "";
        QTest::newRow("a row below the view finishes") << "k38" << false << 39 << "";
        QTest::newRow("a task is added") << "" << true << 41 << "";
        QTest::newRow("one finishes, one is added") << "k01" << true << 40 << "";
        QTest::newRow("one finishes, one has come on") << "k01" << false << 39 << "k25";
    }
    void reloadsKeepTheScrollPlace()
    {
        QFETCH(QString, removed);
        QFETCH(bool, added);
        QFETCH(int, rowsAfter);
        QFETCH(QString, progressed);
        QList<DownloadTask> tasks;
        // The ids run from k00 to k39 and the creation times rise with them, so the number in an
        // id is also its row at the start.
        for (int i = 0; i < 40; ++i)
            tasks << task(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Song %1").arg(i),
                          DownloadStatus::pending, 100 + i);
        Page p(tasks);
        QVERIFY(p.open());
        QQuickItem* list = p.view.get(QStringLiteral("downloadsList"));
        // Waits until the list is tall enough for the scroll position below to exist.
        QVERIFY(waitUntil([&] { return list->property("contentHeight").toDouble() > 2000; }));
        // Measured from originY, because a ListView's content need not begin at zero.
        list->setProperty("contentY", list->property("originY").toDouble() + 1200);
        QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadTitle_22"), true); }));
        // These changes go straight to the database; the page hears nothing of them until the
        // event is fired further down.
        if (!removed.isEmpty())
            runTask(removeDownloadTask(removed));
        // Its creation time of 999 lies after all others (100 to 139), so it becomes the last row.
        if (added)
            runTask(insertDownloadTasks({task(QStringLiteral("k99"), QStringLiteral("Late"), DownloadStatus::pending, 999)}));
        if (!progressed.isEmpty()) {
            // The digits after the k are the index: k25 gives tasks.at(25).
            DownloadTask moved = tasks.at(progressed.mid(1).toInt());
            moved.downloadedBytes = 512;
            moved.totalBytes = 2048;
            runTask(updateDownloadTask(moved));
        }
        QList<int> told;
        // Connected after the setup, so just the rows announced by the reload are collected. A
        // range is reported by its first and last row, both included.
        QObject::connect(&p.controller->list(), &QAbstractItemModel::dataChanged, &p.controller->list(),
                         [&](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row)
                                 told << row;
                         });
        appEventBus().fire(BackgroundTaskEvent{BackgroundTaskType::downloadAudio, true});
        // one gone and one added keeps the count: the reload shows in the last row's title
        const QString lastTitle = added ? QStringLiteral("Late") : QStringLiteral("Song 39");
        const auto titleAt = [&](int row) {
            return p.controller->list().data(p.controller->list().index(row), DownloadTaskList::titleRole).toString();
        };
        QVERIFY(waitUntil([&] { return p.controller->list().rowCount() == rowsAfter && titleAt(rowsAfter - 1) == lastTitle; }));
        processEvents();
        // a reset would have put the view back at its first row
        QVERIFY2(list->property("contentY").toDouble() - list->property("originY").toDouble() > 900,
                 qPrintable(QString::number(list->property("contentY").toDouble())));
        QVERIFY(p.view.find(QStringLiteral("downloadTitle_22"), true));
        // the row of k25 stands one up once k01 has gone
        QCOMPARE(told, progressed.isEmpty() ? QList<int>() : QList<int>{24});
    }

    // The settings panel: a quality chip and a folder stored at once; "Start Download" closes the
    // panel, queues the songs and says how many.
    void theSettingsPanel()
    {
        GlobalSettings::instance().reset();
        // Used for its database and queue; its page is never opened.
        Page p({});
        QList<SongRow> songs{SongRow::fromServer(fixtureSong(QStringLiteral("1"))), SongRow::fromServer(fixtureSong(QStringLiteral("2")))};
        runTask(saveSongs(songs));
        QStringList calls;
        QString picked;
        DownloadSettingsEnvironment env;
        env.manager = [&] { return &p.manager; };
        // picked is captured by reference, so the test chooses the answer before each click. An
        // empty string stands for a picker closed without a choice.
        env.pickFolder = [&](const QString& title, const QString&) { calls << title; return picked; };
        env.saveSettings = [&] { calls << QStringLiteral("saved"); };
        env.close = [&] { calls << QStringLiteral("closed"); };
        env.showLoading = [&](const QString&) { calls << QStringLiteral("loading"); };
        env.hideLoading = [&] { calls << QStringLiteral("loaded"); };
        env.showSuccess = [&](const QString& text) { calls << text; };
        env.showError = [&](const QString& text) { calls << text; };
        DownloadSettingsController panel(songs, env);
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("DownloadSettingsPanel"), &panel));
        QCOMPARE(view.get(QStringLiteral("downloadFolderText"))->property("text").toString(), defaultDownloadFolder());
        QCOMPARE(view.get(QStringLiteral("downloadQuality_0"))->property("text").toString(), QStringLiteral("Lossless (No transcoding)"));
        view.click(view.get(QStringLiteral("downloadQuality_1")));
        QCOMPARE(GlobalSettings::instance().transform.lastDownloadAudioQuality, AudioQuality::high);
        // The choice is saved by the click on the chip itself, before any download is started.
        QCOMPARE(calls, QStringList{"saved"});
        calls.clear();
        view.click(view.get(QStringLiteral("downloadChangeFolder")));
        // The picker was asked and gave nothing: the notice follows, and no save is recorded.
        QCOMPARE(calls, (QStringList{"Select download location", "No download location selected"}));
        calls.clear();
        picked = QDir(p.db.folder.root()).filePath(QStringLiteral("mine"));
        view.click(view.get(QStringLiteral("downloadChangeFolder")));
        QCOMPARE(GlobalSettings::instance().transform.lastDownloadPath, picked);
        // Retried for a while, since the text in the view may follow the setting a moment later.
        QTRY_COMPARE(view.get(QStringLiteral("downloadFolderText"))->property("text").toString(), picked);
        calls.clear();
        view.click(view.get(QStringLiteral("downloadStart")));
        // The click returns before the songs are queued, so the test waits for the fourth call and
        // then compares the order.
        QVERIFY(waitUntil([&] { return calls.size() == 4; }));
        QCOMPARE(calls, (QStringList{"closed", "loading", "loaded", "Added 2 songs to download queue"}));
        QCOMPARE(runTask(allDownloadTasks()).size(), 2);
        // The tasks carry the quality chosen with the chip above.
        QCOMPARE(runTask(allDownloadTasks()).first().quality, AudioQuality::high);
        setAppLocale(QLocale(QStringLiteral("zh")));
        calls.clear();
        // Called directly to read the count it returns. The two songs are queued already and are
        // counted again.
        QCOMPARE(runTask(panel.addSongsToDownloadQueue()), 2);
        QCOMPARE(calls.last(), QStringLiteral("共添加 2 首歌曲到下载队列"));
        GlobalSettings::instance().reset();
    }

    void failureLines_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("line");
        // The byte counts are left out here: a stalled transfer is told by its reason alone.
        QTest::newRow("stalled") << "en" << int(DownloadFailureKind::stalled) << "100 / 400" << "Failed: The server stopped sending";
        QTest::newRow("not audio") << "en" << int(DownloadFailureKind::notAudio) << "Song not found"
                                   << "Failed: The server sent no audio: Song not found";
        // the counts of a transfer read as sizes
        QTest::newRow("cut") << "en" << int(DownloadFailureKind::cut) << "3072000 / 8388608"
                             << "Failed: The transfer ended early: 2.9 MB of 8.0 MB";
        const QString early = DownloadFailure::bytesDetail(1323044, 57296875);
        QTest::newRow("ended early") << "en" << int(DownloadFailureKind::cut) << early
                                     << "Failed: The transfer ended early: 1.3 MB of 54.6 MB";
        QTest::newRow("zh ended early") << "zh" << int(DownloadFailureKind::cut) << early
                                        << QStringLiteral("失败：传输提前结束：已收到 1.3 MB，共 54.6 MB");
        // A total of 0 means the full size is unknown, so the line names what was received and
        // leaves out the "of" part.
        QTest::newRow("whole not known") << "en" << int(DownloadFailureKind::cut) << DownloadFailure::bytesDetail(3072000, 0)
                                         << "Failed: The transfer ended early: 2.9 MB received";
        // The detail of this kind may be words or counts. Below 1024 the size stays in bytes, here
        // 191 B.
        QTest::newRow("a sliver that is no audio") << "en" << int(DownloadFailureKind::notAudio)
                                                   << DownloadFailure::bytesDetail(191, 8388608)
                                                   << "Failed: The server sent no audio: 191 B of 8.0 MB";
        // Shaped like a pair of counts, but the kind says it is the server's answer, so it is not
        // turned into sizes.
        QTest::newRow("a refusal's words stay") << "en" << int(DownloadFailureKind::httpStatus) << "404 / 2"
                                                << "Failed: The server refused: 404 / 2";
        QTest::newRow("zh refused") << "zh" << int(DownloadFailureKind::httpStatus) << "404: Song not found"
                                    << QStringLiteral("失败：服务器拒绝了请求：404: Song not found");
        // The detail is a server id, which would tell the user nothing, so the line does without
        // it.
        QTest::newRow("zh no server") << "zh" << int(DownloadFailureKind::noServer) << "S2"
                                      << QStringLiteral("失败：歌曲所在的服务器已不存在");
        QTest::newRow("no reason known") << "en" << int(DownloadFailureKind::none) << "" << "Failed";
    }
    // A failed row says why, in the text set in force.
    void failureLines()
    {
        QFETCH(QString, locale);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(QString, line);
        setAppLocale(QLocale(locale));
        // No snapshot is given, so the line is built from the row's status and the failure alone.
        QCOMPARE(downloadStatusLine(task("k", "T", DownloadStatus::failed, 1), std::nullopt,
                                    DownloadFailure{DownloadFailureKind(kind), detail}), line);
    }

    // The program's queue against a server that stops sending mid-body: once the tries are
    // spent (on the test's clock), the row says why and offers its retry, which downloads the
    // whole song once the server sends again.
    void aStalledDownloadShowsWhyAndRetries()
    {
        StalledDownload stalled;
        QVERIFY(stalled.failOnThePage());
        QCOMPARE(stalled.status(), QStringLiteral("Failed: The server stopped sending"));
        // The first try and the single retry allowed by the fixture's one delay.
        QCOMPARE(stalled.hostile.hostileRequests(), 2);
        // Hidden files are listed as well, so no partial file may remain under any name once the
        // download has failed.
        QCOMPARE(QDir(stalled.folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
        // the next start of the program (a new queue, a new page) still says why
        {
            // A second queue with the same environment over the same database, so the reason can
            // only come from what was stored. The block ends it before the retry, which leaves the
            // task to the first queue.
            DownloadManager restarted(stalled.manager->environment());
            DownloadManageEnvironment env = DownloadManageEnvironment::programDefaults();
            env.manager = [&restarted] { return &restarted; };
            DownloadManageController controller(env);
            QmlTestView view({1000, 600});
            QVERIFY(loadPageOver(view, QStringLiteral("DownloadsPage"), &controller));
            QVERIFY(waitUntil([&] { return view.find(QStringLiteral("downloadStatus_0"), true)
                                           && view.get(QStringLiteral("downloadStatus_0"))->property("text").toString()
                                                  == QLatin1String("Failed: The server stopped sending"); }));
        }

        // Requests now get through to the server behind, which needs a route of its own for the
        // song.
        stalled.hostile.behave();
        const QByteArray whole(300000, 'w');
        stalled.fake.route("*", QStringLiteral("/rest/stream"), FakeReply::ok(whole, "audio/mpeg"));
        stalled.view.click(stalled.view.get(QStringLiteral("downloadRetry_0")));
        // An empty list says that the finished task has gone, and an idle queue that nothing is
        // still being worked on when the file is read.
        QVERIFY(waitUntil([&] { return stalled.view.find(QStringLiteral("downloadsEmpty"), true) && !stalled.manager->running(); },
                          20000));
        QFile file(QDir(stalled.folder).filePath(QStringLiteral("Artist - Held.mp3")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing all 300,000 bytes also catches a file that is cut short or keeps a piece of
        // the stalled tries.
        QCOMPARE(file.readAll(), whole);
    }

    void renderPages_data() { PageShots::addRows(); }
    void renderPages()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        setAppLocale(QLocale(QString::fromLatin1(PageShots::rowLocale())));
        const PageShots shots;
        QList<DownloadTask> tasks = threeTasks();
        tasks[2].failureKind = DownloadFailure{DownloadFailureKind::storage}.kindName();
        // A long reason with a path in it, to show how the row copes with one.
        tasks[2].failureDetail = QStringLiteral("/home/ann/Music/Third.mp3.vl-part: No space left on device");
        // Adds what is hard to lay out: Chinese text in a paused row, and a title far wider than
        // its line.
        tasks << task("k4", "周杰伦 - 晴天", DownloadStatus::paused, 30)
              << task("k5", QStringLiteral("A title long enough that it has to be cut at the end of its one line, ") + QString(60, u'x'),
                      DownloadStatus::pending, 40)
              << task("k6", "1-08 Broken (feat. Friends)", DownloadStatus::pending, 50);
        {
            // Lives in a block of its own, so its database is closed before the next fixture opens
            // another.
            Page p(tasks);
            runTask(updateDownloadTask(tasks[2]));   // its reason, as a failure writes it
            QVERIFY(p.open());
            p.view.view().setColor(AppTheme::instance().background());
            // two songs download at once
            for (const auto& [id, received] : {std::pair{"k1", 1}, std::pair{"k2", 3}}) {
                DownloadTask snapshot = task(QString::fromLatin1(id), "", DownloadStatus::downloading, 10);
                snapshot.downloadedBytes = received;
                snapshot.totalBytes = 4;
                appEventBus().fire(snapshot);
            }
            // The sixth title stands for the whole list being drawn.
            QVERIFY(waitUntil([&] { return p.view.find(QStringLiteral("downloadTitle_5"), true); }));
            QTest::qWait(300);
            QVERIFY(p.view.savePng(shots.path(QStringLiteral("downloads"))));
            // The same page again in a large window, to show how its layout stretches.
            p.view.view().resize(1920, 1080);
            QTest::qWait(300);
            QVERIFY(p.view.savePng(shots.path(QStringLiteral("downloads_large"))));
        }
        {
            StalledDownload stalled;
            QVERIFY(stalled.failOnThePage());
            stalled.view.view().setColor(AppTheme::instance().background());
            QTest::qWait(300);
            QVERIFY(stalled.view.savePng(shots.path(QStringLiteral("downloads_failed"))));
        }
        Page empty({});
        QVERIFY(empty.open());
        empty.view.view().setColor(AppTheme::instance().background());
        QTest::qWait(300);
        QVERIFY(empty.view.savePng(shots.path(QStringLiteral("downloads_empty"))));
        // No songs and the program's own environment: the panel is drawn here, never operated.
        DownloadSettingsController panel({}, DownloadSettingsEnvironment::programDefaults());
        QmlTestView panelView({1000, 600});
        // The panel is centred on a rectangle in the theme's background colour and gets its
        // controller through the pageController property declared in the same text.
        QVERIFY(panelView.load(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background; "
                                              "DownloadSettingsPanel { anchors.centerIn: parent; controller: pageController } "
                                              "property QtObject pageController }"),
                               {{QStringLiteral("pageController"), QVariant::fromValue<QObject*>(&panel)}}));
        QTest::qWait(300);
        QVERIFY(panelView.savePng(shots.path(QStringLiteral("download_settings"))));
    }
};

QTEST_MAIN(TestDownloadsPage)
#include "tst_downloads_page.moc"
