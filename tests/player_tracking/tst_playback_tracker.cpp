// Play reports and the next-song copy, on a driven clock.

#include "cache/cache_events.h"
#include "player/player_fakes.h"
#include "player/player_service.h"
#include "player/queue/library_item_changed_event.h"
#include "player/tracking/playback_tracker.h"
#include "settings/global_settings.h"
#include "support/fake_http_server.h"
#include "support/fake_player_backend.h"
#include "support/log_capture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// The local key and the server id differ on purpose: song a has the item id srv-a. A test can thus
// see that reports to the server use the item id while local rows are looked up by key.
QueueItem track(const QString& id, std::chrono::seconds duration = 200s)
{
    QueueItem item = test::song(id);
    item.itemId = QStringLiteral("srv-") + id;
    item.duration = duration;
    return item;
}

// Joins a real PlayerService and PlaybackTracker to fake players, timers, a local HTTP server and
// a clock that moves only when told. Calls made by the tracker end up in the lists below, where
// the tests read them. Member order matters: the tracker comes last and is destroyed first, while
// the service, clock, timers and bus it refers to are still alive.
struct Fixture {
    ManualClock clock;
    test::ManualTimers serviceTimers;
    test::ManualTimers timers;
    std::shared_ptr<test::FakeSettings> settings = std::make_shared<test::FakeSettings>();
    PlayerService service{clock, serviceTimers.factory()};
    // These two raw pointers own nothing. The constructor hands both objects to the service, so
    // the pointers are good only as long as the service keeps them.
    test::FakeQueueControl* queue = nullptr;
    test::FakeBackend* player = nullptr;
    QTemporaryDir folder;
    test::FakeHttpServer server;
    EventBus bus;

    QList<QPair<QString, qint64>> scrobbles;
    bool scrobbleFails = false;
    bool hasServer = true;
    QHash<QString, SongRow> rows;
    QList<SongRow> updated;
    QList<LibraryItemChangedEvent> changedEvents;
    QList<SongCachedEvent> cachedEvents;
    bool loop = false;
    QObject context;
    Subscription changedSub = bus.on<LibraryItemChangedEvent>(&context, [this](const LibraryItemChangedEvent& e) { changedEvents << e; });
    Subscription cachedSub = bus.on<SongCachedEvent>(&context, [this](const SongCachedEvent& e) { cachedEvents << e; });
    std::unique_ptr<PlaybackTracker> tracker;

    Fixture()
    {
        // The queue control has to exist before the back end, which takes a reference to it. Each
        // raw pointer is fetched before the move empties its unique_ptr.
        auto controller = std::make_unique<test::FakeQueueControl>();
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(settings);
        auto backend = std::make_unique<test::FakeBackend>(*queue, *settings);
        player = backend.get();
        service.addPlayer(PlayerType::local, std::move(backend));
        service.installControllerItemForwarder();
        service.setReady();
        for (const char* id : {"a", "b", "c", "d"}) {
            SongRow row;
            row.rowKey = QString::fromLatin1(id);
            row.id = QStringLiteral("srv-") + QString::fromLatin1(id);
            // Starts at 3 rather than 0, so a counted play shows as 4 and cannot be confused with
            // a row built from defaults.
            row.playCount = 3;
            rows.insert(row.rowKey, row);
        }
        // The reply names the requested path, so the content of a copied file tells which song was
        // fetched.
        server.route("*", "/stream/*", [](const test::RecordedRequest& r) {
            return test::FakeReply::ok("audio of " + r.path.toUtf8(), "audio/mpeg");
        });
    }

    // Builds the tracker's surroundings from functions that capture this fixture. They read the
    // flags when called, so scrobbleFails, hasServer and loop can be changed after the tracker has
    // started. The fixture must stay at its address for as long as the tracker lives.
    PlaybackTrackerEnvironment env()
    {
        PlaybackTrackerEnvironment e;
        e.scrobble = [this](QString itemId, qint64 ms) -> std::optional<QCoro::Task<>> {
            // No task at all means there is no server to report to, which is different from a task
            // that fails. Nothing is recorded in scrobbles in that case.
            if (!hasServer)
                return std::nullopt;
            scrobbles.append({itemId, ms});
            // The flag is passed as a parameter because a coroutine copies its parameters into its
            // frame. A capture would belong to the temporary lambda, which is gone by the time a
            // suspended task resumes.
            return [](bool fails) -> QCoro::Task<> {
                if (fails)
                    throw std::runtime_error("server said no");
                co_return;
            }(scrobbleFails);
        };
        e.songById = [this](QString key) -> QCoro::Task<std::optional<SongRow>> {
            if (rows.contains(key))
                co_return rows.value(key);
            co_return std::nullopt;
        };
        e.updateSongRow = [this](SongRow row) -> QCoro::Task<> {
            updated << row;
            co_return;
        };
        e.streamUrl = [this](const QueueItem& item) { return server.url(QStringLiteral("/stream/") + item.id).toString(); };
        e.requestHeaders = [](const QueueItem&) { return HttpHeaders{{"X-Auth", "t0ken"}}; };
        // Sets the final name of a copy, for example b.mp3 in the temporary folder. The tests
        // expect the unfinished file next to it as b.mp3.temp.
        e.cachedAudioPath = [this](const QueueItem& item) { return folder.filePath(item.id + QStringLiteral(".mp3")); };
        e.loopMode = [this] { return loop; };
        e.saveWhenStreaming = [] { return true; };
        e.songsFolder = [this] { return folder.path(); };
        e.readLyrics = [](const QString& path) { return QFile(path).size() > 0 ? QStringLiteral("[00:01.00]la") : QString(); };
        e.clock = &clock;
        e.timers = timers.factory();
        e.bus = &bus;
        return e;
    }

    // Kept apart from the constructor so that a test can put files in the folder or set flags
    // first. The new tracker is built before an old one is destroyed, so call tracker.reset()
    // before starting again.
    void start() { tracker = std::make_unique<PlaybackTracker>(service, env()); }

    void setQueue(QList<QueueItem> songs, int current)
    {
        // The queue must be in place before the event is posted, because the event carries its
        // current item.
        queue->held = PlayQueue(std::move(songs), current, QStringLiteral("q"), PlayMode::all, {});
        queue->post(PlayerEvent::ofAudioInfo(queue->currentItem()));
    }
    void play(std::chrono::milliseconds duration)
    {
        // State is set before the report, so a listener that asks the player during the event
        // already sees it playing with the right duration.
        player->durationValue = duration;
        player->playing = true;
        player->report(PlayerEvent::ofPlaying(true));
    }
    // One tracker tick at a position, with the wall clock moving a second.
    void tickAt(std::chrono::milliseconds position)
    {
        // Position and clock move before the tick, which reads both; the drain then delivers the
        // events that the tick put on the bus. Calling this for 1 to 50 s therefore also moves the
        // wall clock by 50 s.
        player->positionValue = position;
        clock.advanceMs(1000);
        tracker->tick();
        bus.drain();
    }
    void moveTo(int current)
    {
        clock.advanceMs(1000);   // past the clean-up throttle
        // Changes the index first and then announces the item found there, as a real change of
        // song would do.
        queue->held->currentIndex = current;
        queue->post(PlayerEvent::ofAudioInfo(queue->currentItem()));
    }
};

} // namespace

class TestPlaybackTracker : public QObject {
    Q_OBJECT

private slots:
    void aPlayIsReportedOnceAtTheFirstTickPastAQuarter()
    {
        Fixture f;
        f.start();
        f.setQueue({track("a"), track("b")}, 0);
        const QDateTime started = f.clock.now();
        f.play(200s);
        // A quarter of 200 s is 50 s. The tick at exactly 50 is not past it, so nothing may be
        // reported until 51.
        for (int s = 1; s <= 50; ++s)
            f.tickAt(std::chrono::seconds(s));
        QVERIFY(f.scrobbles.isEmpty());
        f.tickAt(51s);
        QCOMPARE(f.scrobbles.size(), 1);
        QCOMPARE(f.scrobbles[0].first, QStringLiteral("srv-a"));
        // Runs on almost to the end of the song to show that later ticks do not report the same
        // play again.
        for (int s = 52; s <= 199; ++s)
            f.tickAt(std::chrono::seconds(s));
        QCOMPARE(f.scrobbles.size(), 1);
        QCOMPARE(f.updated.size(), 1);
        QCOMPARE(f.updated[0].playCount, 4);
        // The start time moves a second per tick: the report carries where it stood then.
        QCOMPARE(f.updated[0].lastPlayTime, std::optional<QDateTime>(started.addSecs(50)));
        QCOMPARE(f.scrobbles[0].second, started.addSecs(50).toMSecsSinceEpoch());
        QCOMPARE(f.changedEvents.size(), 1);
        QCOMPARE(f.changedEvents[0].song->rowKey, QStringLiteral("a"));
    }

    void whatIsNotReported_data()
    {
        QTest::addColumn<int>("durationS");
        QTest::addColumn<int>("playedS");
        QTest::addColumn<bool>("skip");
        // 40 s is below the quarter of 50 s, and moving on to the next song must not report the
        // one left behind.
        QTest::newRow("skipped in the first quarter") << 200 << 40 << true;
        // Played to its end, this song is well past its quarter of 0.75 s, so it is the short
        // length alone that keeps it from being reported.
        QTest::newRow("shorter than 4 s") << 3 << 3 << false;
    }

    void whatIsNotReported()
    {
        QFETCH(int, durationS);
        QFETCH(int, playedS);
        QFETCH(bool, skip);
        Fixture f;
        f.start();
        f.setQueue({track("a", std::chrono::seconds(durationS)), track("b")}, 0);
        f.play(std::chrono::seconds(durationS));
        for (int s = 1; s <= playedS; ++s)
            f.tickAt(std::chrono::seconds(s));
        if (skip) {
            f.moveTo(1);
            // Makes sure the tracker has moved on to b, so that the next tick is counted for the
            // new song.
            QCOMPARE(f.tracker->songId(), std::optional<QString>("b"));
            f.tickAt(1s);
        }
        QVERIFY(f.scrobbles.isEmpty());
        QVERIFY(f.updated.isEmpty());
    }

    void aFailedReportStillCountsLocally()
    {
        Fixture f;
        f.scrobbleFails = true;
        f.start();
        f.setQueue({track("a"), track("b")}, 0);
        f.play(200s);
        test::LogCapture logs;
        for (int s = 1; s <= 60; ++s)
            f.tickAt(std::chrono::seconds(s));
        // Nine more ticks follow the failure at 51 s, and none of them tries the report again.
        QCOMPARE(f.scrobbles.size(), 1);
        QVERIFY2(logs.contains("上报播放失败：server said no"), qPrintable(logs.dump()));
        // The local play count rises to 4 although the server refused, so the two must not depend
        // on each other.
        QCOMPARE(f.updated.size(), 1);
        QCOMPARE(f.updated[0].playCount, 4);
    }

    void pauseAndResumeKeepTheTracking()
    {
        Fixture f;
        f.start();
        f.setQueue({track("a"), track("b")}, 0);
        f.play(200s);
        for (int s = 1; s <= 30; ++s)
            f.tickAt(std::chrono::seconds(s));
        f.player->playing = false;
        f.player->report(PlayerEvent::ofPlaying(false));
        // Reports playing again with no completion in between. The tracker has to treat this as
        // the same play, so only one report comes from the 60 ticks.
        f.play(200s);
        for (int s = 31; s <= 60; ++s)
            f.tickAt(std::chrono::seconds(s));
        QCOMPARE(f.scrobbles.size(), 1);
        // After a completion the same song starting again is a new play.
        f.player->report(PlayerEvent::ofTrackCompleted(true));
        f.play(200s);
        // The count is at 1 when the song starts over, and the 51 ticks below are then enough for
        // a second report.
        QCOMPARE(f.tracker->quarterCount(), 1);
        for (int s = 1; s <= 51; ++s)
            f.tickAt(std::chrono::seconds(s));
        QCOMPARE(f.scrobbles.size(), 2);
    }

    // Each HEAD for a transcoded stream may start a transcoder on the server that never ends:
    // playing through the queue, over two starts of the program, asks the server nothing ahead,
    // whether its HEAD answers would give a length or come chunked.
    void transcodedStreamsAreNotAskedAheadOverTwoStarts_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("answers with a length") << false;
        QTest::newRow("answers chunked") << true;
    }
    void transcodedStreamsAreNotAskedAheadOverTwoStarts()
    {
        QFETCH(bool, chunked);
        // the songs stream transcoded on any connection
        GlobalSettings::instance().reset();
        // Both connection types get the same quality, so the outcome does not depend on the
        // network of the machine that runs the test.
        GlobalSettings::instance().transform.wifiOnlineAudioQuality = AudioQuality::standard;
        GlobalSettings::instance().transform.ngOnlineAudioQuality = AudioQuality::standard;
        // The settings are global and would leak into later tests. The guard also runs when a
        // failed check returns early.
        const auto restore = qScopeGuard([] { GlobalSettings::instance().reset(); });
        // Confirms the precondition: if the songs were not transcoded, an empty request list would
        // say nothing about transcoded streams.
        QCOMPARE(track("b").streamQuality(), AudioQuality::standard);
        Fixture f;
        f.server.route("HEAD", "/stream/*", chunked ? test::FakeReply::ok().chunked() : test::FakeReply::ok(QByteArray(100, 'x')));
        for (int start = 0; start < 2; ++start) {
            f.start();
            f.setQueue({track("a"), track("b"), track("c"), track("d")}, 0);
            f.play(200s);
            // 160 s is 80 % of the song, far past the point at which the play is reported, but
            // short of its end.
            for (int s = 1; s <= 160; ++s)
                f.tickAt(std::chrono::seconds(s));
            // Requests travel in real time and not on the driven clock, so a stray one needs a
            // moment to reach the server and be recorded.
            QTest::qWait(300);
            // Ends the first tracker completely, so that the next round is a true second start.
            f.tracker.reset();
        }
        QStringList asked;
        for (const auto& r : f.server.requests())
            asked << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u',')));
        // One report per start shows that the tracker was really at work while it asked the server
        // nothing.
        QCOMPARE(f.scrobbles.size(), 2);
    }

    void theNextSongIsCopiedWhenTheCurrentOneIsComplete()
    {
        Fixture f;
        f.start();
        f.setQueue({track("a"), track("b")}, 0);
        test::LogCapture logs;
        // The event names the song whose stream is complete, a, and the tracker works out from the
        // queue that b is the one to copy.
        f.bus.fire(SongStreamCompletedEvent{QStringLiteral("a")});
        f.bus.drain();
        // The copy is a real HTTP transfer, so the test waits for the log line before it looks at
        // the file.
        QVERIFY(logs.waitFor("[server_notify]缓存完成：title b", 20'000));
        QFile copy(f.folder.filePath("b.mp3"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("audio of /stream/b"));
        // Once finished, the copy exists only under its final name; a remaining .temp file would
        // look like a copy still running.
        QVERIFY(!QFileInfo::exists(f.folder.filePath("b.mp3.temp")));
        // The copy has to send the headers from requestHeaders, or a server that asks for a login
        // would refuse it.
        QCOMPARE(f.server.lastRequest().header("X-Auth"), QByteArray("t0ken"));
        // The event about the finished copy waits on the bus until it is drained.
        f.bus.drain();
        QCOMPARE(f.cachedEvents.size(), 1);
        QCOMPARE(f.cachedEvents[0].songId, QStringLiteral("b"));
        // Another song's completion copies nothing.
        f.bus.fire(SongStreamCompletedEvent{QStringLiteral("zzz")});
        f.bus.drain();
        // Still the single request for b, so the completion of a song that is not the current one
        // started nothing.
        QCOMPARE(f.server.requestCount(), 1);
    }

    void aChangeToTheSongBeingCopiedCancelsAndDeletesTheCopy()
    {
        Fixture f;
        // 64 KiB sent slowly keep the copy running long enough for the queue to move on in the
        // middle of it.
        f.server.route("GET", "/stream/b", test::FakeReply::ok(QByteArray(64 * 1024, 'x')).slowBody(1024, 200));
        f.start();
        f.setQueue({track("a"), track("b"), track("c")}, 0);
        test::LogCapture logs;
        f.bus.fire(SongStreamCompletedEvent{QStringLiteral("a")});
        f.bus.drain();
        const QString temp = f.folder.filePath("b.mp3.temp");
        // Waits until bytes are on disk. Cancelling earlier could pass without there being a
        // partial file to delete.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(temp).size() > 0, 20'000);
        // Makes b the current song while it is being copied, which is the change that has to
        // cancel the copy.
        f.moveTo(1);
        // The cancel is logged within moveTo itself, so no wait is needed. Deleting the file and
        // reporting the failed download follow later, and the checks below wait for them.
        QVERIFY(logs.contains("[server_notify]取消缓存：title b"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(temp), 20'000);
        QVERIFY(logs.waitFor("下载歌曲失败：", 20'000));
        QVERIFY(!QFileInfo::exists(f.folder.filePath("b.mp3")));
    }

    void aRunningCopyIsNotStartedTwice()
    {
        Fixture f;
        QFile temp(f.folder.filePath("b.mp3.temp"));
        f.start();   // leftovers are gone first
        QVERIFY(!temp.exists());
        // The file has to be created after start(), which would delete it. From then on its
        // presence alone marks the copy of b as running.
        QVERIFY(temp.open(QIODevice::WriteOnly));
        temp.write("partial");
        temp.close();
        f.setQueue({track("a"), track("b")}, 0);
        // Calls the copy directly and waits for it to finish, so the request count below is final
        // and needs no extra delay.
        QCoro::waitFor(f.tracker->copyNextSong(QStringLiteral("a")));
        QCOMPARE(f.server.requestCount(), 0);
    }

    void leftoverCopiesAreDeletedAtStart()
    {
        Fixture f;
        for (const char* name : {"x.mp3.temp", "y.flac.temp", "keep.mp3"}) {
            QFile file(f.folder.filePath(QString::fromLatin1(name)));
            // Opening for writing is enough to create each file, even though it stays empty.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.start();
        // Both .temp files go, whatever the audio type before the suffix, while the finished
        // keep.mp3 has to survive a start.
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList{"keep.mp3"});
    }
};

QTEST_MAIN(TestPlaybackTracker)
#include "tst_playback_tracker.moc"
