#include "audio_files.h"
#include "player_fixture.h"

#include "cache/audio_cache.h"
#include "cache/caching_proxy_control.h"
#include "fakes/hostile/hostile_server.h"
#include "player/mpv/libmpv.h"
#include "server/sync/connection_check.h"
#include "support/answer_gate.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"
#include "base/app_events.h"
#include "base/task.h"
#include "base/event_bus.h"
#include "base/steady_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <clocale>
#include <optional>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// Counts ticks `intervalMs` apart, each timer armed when the last one fired.
class TickChain {
public:
    explicit TickChain(int intervalMs) : m_intervalMs(intervalMs) {}
    void start()
    {
        m_running = true;
        arm();
    }
    bool running() const { return m_running; }
    int count() const { return m_count; }

private:
    void arm()
    {
        // Bounded: a test ends long before; the scope stops it with the test.
        if (m_count >= 100000)
            return;
        QTimer::singleShot(m_intervalMs, Qt::PreciseTimer, &m_scope, [this] {
            ++m_count;
            arm();
        });
    }

    int m_intervalMs;
    bool m_running = false;
    int m_count = 0;
    QObject m_scope;
};

} // namespace

class TestLocalPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
        QVERIFY(m_dir.isValid());
        m_short = m_dir.filePath(QStringLiteral("short.wav"));
        m_medium = m_dir.filePath(QStringLiteral("medium.mp3"));
        m_long = m_dir.filePath(QStringLiteral("long.wav"));
        QVERIFY(test::makeTone(m_short, 1.0));
        QVERIFY(test::makeTone(m_medium, 8.0));
        QVERIFY(test::makeTone(m_long, 100.0));
    }

    void fadeStep_data()
    {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<double>("volume");
        QTest::addColumn<qint64>("stepMs");
        QTest::newRow("full volume, long song") << qint64(60000) << 1.0 << qint64(3);
        QTest::newRow("half volume") << qint64(60000) << 0.5 << qint64(7);
        QTest::newRow("less than 350 ms left") << qint64(200) << 1.0 << qint64(2);
        QTest::newRow("quiet and near the end") << qint64(100) << 0.2 << qint64(5);
        QTest::newRow("silent target") << qint64(60000) << 0.0 << qint64(0);
        QTest::newRow("past the end") << qint64(-50) << 1.0 << qint64(0);
    }

    void fadeStep()
    {
        QFETCH(qint64, remainingMs);
        QFETCH(double, volume);
        QFETCH(qint64, stepMs);
        QCOMPARE(LocalPlayer::fadeStep(remainingMs, volume).count(), stepMs);
    }

    void playsToTheEndAndStartsTheNextSong()
    {
        test::LogCapture log;
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_short), test::songItem(QStringLiteral("b"), m_medium)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());

        QThread* ui = QThread::currentThread();
        bool offThread = false;
        QList<PlayerEvent> events;
        connect(&player, &PlayerBackend::playerEvent, this, [&](const PlayerEvent& e) {
            offThread |= QThread::currentThread() != ui;
            events << e;
        });
        auto has = [&](PlayerEventType type, auto pred) {
            return std::any_of(events.cbegin(), events.cend(), [&](const PlayerEvent& e) { return e.type == type && pred(e); });
        };

        test::runTask(player.play());
        // On a loaded machine the one-second song may already have ended, its player paused
        // for the step to the next one, by the time the start returns.
        QVERIFY(test::waitUntil([&] { return player.isPlaying(); }));
        QVERIFY(log.waitFor(QStringLiteral("[player]自动播放下一首"), 8000));
        QVERIFY(log.contains(QStringLiteral("[player]播放完成，当前歌曲：Song a")));
        QVERIFY(!offThread);
        QVERIFY(has(PlayerEventType::position, [](const PlayerEvent& e) { return e.position->position >= 0ms; }));
        QVERIFY(has(PlayerEventType::duration, [](const PlayerEvent& e) { return qAbs(e.duration->count() - 1000) < 50; }));
        QVERIFY(has(PlayerEventType::playing, [](const PlayerEvent& e) { return *e.playing; }));
        QVERIFY(has(PlayerEventType::trackCompleted, [](const PlayerEvent& e) { return *e.trackCompleted; }));

        // The next song is opened in place of the first and plays.
        // (the MP3 encoder pads a little)
        QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.duration() > 7900ms; }, 15000));
        QVERIFY(player.engine().firstItem());
        QCOMPARE(player.engine().firstItem()->url, QUrl::fromLocalFile(m_medium).toString());
        QCOMPARE(player.engine().playlistCount(), 1);
        QCOMPARE(queue.skips, 1);
    }

    void lastSongEndsPaused()
    {
        test::LogCapture log;
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_short)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        test::runTask(player.play());
        QVERIFY(test::waitUntil([&] { return queue.skips == 1; }, 8000));
        test::processEvents(300);
        QVERIFY(!player.isPlaying());
        QVERIFY(!log.contains(QStringLiteral("[player]自动播放下一首")));
    }

    void newSongFadesInToTheEffectiveVolume()
    {
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium)}));
        test::FixedSettings settings;
        settings.playerVolume = 0.8;
        test::FakeProxy proxy;
        test::RecordingPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QSignalSpy loaded(&player.engine(), &MpvEngine::fileLoaded);
        // The bound on the rise is a chain of 80 ticks of 12 ms (960 ms when the machine is quiet), each
        // armed when the last ran, like the fade's own steps: a loaded machine that runs every step late
        // runs the ticks as late, and the rise still has to end before the 80th.
        TickChain ticks(12);
        int ticksAtTop = -1;
        player.onVolume = [&](double volume) {
            if (qRound(volume * 100) == 1 && !ticks.running())
                ticks.start();
            if (qRound(volume * 100) == 80 && ticks.running())
                ticksAtTop = ticks.count();
        };
        const auto stopWatching = qScopeGuard([&] { player.onVolume = nullptr; });

        test::runTask(player.play());
        QVERIFY(player.isPlaying());
        QCOMPARE(loaded.count() + (loaded.wait(15000) ? 1 : 0) >= 1, true);

        const auto& v = player.volumes;
        QVERIFY(!v.isEmpty());
        QCOMPARE(v.first().value, 0.0);
        QCOMPARE(v.last().value, 0.8);
        QCOMPARE(qRound(player.engine().volume()), 80);
        // The rise goes 0.01, 0.02, ... 0.80 without gaps.
        int firstRise = -1;
        for (int i = 0; i < v.size(); ++i)
            if (v[i].value > 0.0) {
                firstRise = i;
                break;
            }
        QVERIFY(firstRise > 0);
        QCOMPARE(v.size() - firstRise, 80);
        for (int i = firstRise; i < v.size(); ++i)
            QCOMPARE(qRound(v[i].value * 100), i - firstRise + 1);
        const qint64 riseMs = v.last().atMs - v[firstRise].atMs;
        // 80 steps of 350 / 80 ms each: about 320 ms.
        QVERIFY2(riseMs >= 250, qPrintable(QStringLiteral("fade-in took %1 ms").arg(riseMs)));
        QVERIFY2(ticksAtTop >= 0 && ticksAtTop < 80,
                 qPrintable(QStringLiteral("fade-in took %1 ms, %2 ticks").arg(riseMs).arg(ticksAtTop)));
    }

    // A volume chosen while the new song fades in stays; the fade does not carry on to the old one.
    void volumeSetDuringTheFadeInStays()
    {
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium)}));
        test::FixedSettings settings;
        settings.playerVolume = 0.8;
        test::FakeProxy proxy;
        test::RecordingPlayer player(queue, settings, proxy, test::silentPlayerOptions());

        QCoro::Task<> playing = player.play();
        const auto& v = player.volumes;
        QVERIFY(test::waitUntil([&] { return !v.isEmpty() && v.last().value > 0.0; }, 15000));
        QVERIFY2(v.last().value < 0.5, "the fade was over before the change");
        settings.playerVolume = 0.3;
        appEventBus().fire(VolumeChangedEvent{});
        appEventBus().drain();
        const qsizetype changedAt = v.size() - 1;
        QCOMPARE(v.last().value, 0.3);
        test::runTask(std::move(playing));
        test::processEvents(500);
        QCOMPARE(v.size() - 1, changedAt);
        QCOMPARE(qRound(player.engine().volume()), 30);
    }

    void playAndPauseOnTheSameSong()
    {
        test::LogCapture log;
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium)}));
        test::FixedSettings settings;
        settings.playerVolume = 0.5;
        test::FakeProxy proxy;
        test::RecordingPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QSignalSpy loaded(&player.engine(), &MpvEngine::fileLoaded);
        test::runTask(player.play());
        QVERIFY(loaded.count() == 1 || loaded.wait(15000));

        // Playing song: nothing happens.
        player.volumes.clear();
        test::runTask(player.play());
        QVERIFY(player.volumes.isEmpty());
        QVERIFY(player.isPlaying());

        // Pause while playing: fade out, then pause.
        std::optional<std::chrono::milliseconds> reported;
        const QMetaObject::Connection positions = connect(&player, &PlayerBackend::playerEvent, this, [&](const PlayerEvent& e) {
            if (e.position)
                reported = e.position->position;
        });
        test::runTask(player.pause());
        QVERIFY(log.contains(QStringLiteral("[player]暂停播放")));
        QVERIFY(!player.isPlaying());
        QVERIFY(player.volumes.size() > 10);
        QCOMPARE(player.volumes.first().value, 0.5);
        QCOMPARE(player.volumes.last().value, 0.0);
        const auto pausedAt = player.position();
        // The views are told the place the pause stands at, the one a save reads, not the
        // last of libmpv's coalesced reports (libmpv's pause lands a few milliseconds later).
        QTRY_VERIFY2_WITH_TIMEOUT(reported == player.position(),
                                  qPrintable(QStringLiteral("reported %1, paused at %2")
                                                 .arg(reported ? reported->count() : -1)
                                                 .arg(player.position().count())),
                                  5000);
        disconnect(positions);

        // Paused song: resume with a fade-in, no reopen.
        player.volumes.clear();
        test::runTask(player.play());
        QVERIFY(player.isPlaying());
        QCOMPARE(player.volumes.first().value, 0.0);
        QCOMPARE(player.volumes.last().value, 0.5);
        test::processEvents(300);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(player.position() >= pausedAt);

        // Pause while paused: silence at once.
        test::runTask(player.pause());
        player.volumes.clear();
        test::runTask(player.pause());
        QCOMPARE(player.volumes.size(), 1);
        QCOMPARE(player.volumes.first().value, 0.0);
        QVERIFY(!player.isPlaying());
    }

    // The pause's fade-out goes by the clock, not by the number of timer ticks: when ticks come
    // late (a busy machine), it skips the levels it missed and ends once its time has passed.
    void fadeOutEndsOnTimeHoweverFewTicksRun()
    {
        ClockedPlayer f({test::songItem(QStringLiteral("a"), m_medium)}, 0.5);
        QVERIFY(f.startPlaying());
        test::RecordingPlayer& player = f.player;
        auto values = [&] {
            QList<double> out;
            for (const auto& v : player.volumes)
                out << v.value;
            return out;
        };

        // 50 levels of 7 ms each. While the clock stands still, ticks alone do not lower it.
        QCoro::Task<> pausing = player.pause();
        QVERIFY(test::waitUntil([&] { return !player.volumes.isEmpty(); }, 15000));
        test::processEvents(500);
        QCOMPARE(values(), QList<double>{0.5});
        QVERIFY(player.isPlaying());

        // Half the fade's time passes between two ticks: the next one lands half way down.
        f.clock.advance(175ms);
        QVERIFY(test::waitUntil([&] { return player.volumes.size() > 1; }, 15000));
        QCOMPARE(values(), (QList<double>{0.5, 0.25}));

        // Past its end: the next tick finishes the fade and the song pauses in silence.
        f.clock.advance(5s);
        test::runTask(std::move(pausing));
        QCOMPARE(values(), (QList<double>{0.5, 0.25, 0.0}));
        QVERIFY(!player.isPlaying());

        // The next play brings the volume back.
        test::runTask(player.play());
        QVERIFY(player.isPlaying());
        QCOMPARE(player.volumes.last().value, 0.5);
        QCOMPARE(qRound(player.engine().volume()), 50);
    }

    // Another song started while a pause still fades out cancels the fade: the pause ends at
    // once and the new song plays at the set volume.
    void newSongDuringTheFadeOutPlays()
    {
        // The clock stands still: this fade would never end by itself.
        ClockedPlayer f({test::songItem(QStringLiteral("a"), m_medium), test::songItem(QStringLiteral("b"), m_long)}, 0.4);
        QVERIFY(f.startPlaying());
        test::RecordingPlayer& player = f.player;

        QCoro::Task<> pausing = player.pause();
        QVERIFY(test::waitUntil([&] { return !player.volumes.isEmpty(); }, 15000));
        f.queue.mutableQueue().currentIndex = 1;
        test::runTask(player.play());
        test::runTask(std::move(pausing), 15000);
        test::processEvents(200);
        QVERIFY(player.isPlaying());
        QCOMPARE(player.engine().firstItem()->url, QUrl::fromLocalFile(m_long).toString());
        QCOMPARE(player.volumes.last().value, 0.4);
        QCOMPARE(qRound(player.engine().volume()), 40);
    }

    // A pause pressed while a song is still starting wins over the start, at every stage of it:
    // the song ends paused, and the next play brings it back at the set volume.
    void pauseDuringTheStartStaysPaused_data()
    {
        QTest::addColumn<bool>("afterOpen");  // pressed once the stream is open, or before
        QTest::newRow("before the stream opens") << false;
        QTest::newRow("while it opens and fades in") << true;
    }
    void pauseDuringTheStartStaysPaused()
    {
        QFETCH(bool, afterOpen);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium)}));
        test::FixedSettings settings;
        settings.playerVolume = 0.5;
        test::FakeProxy proxy;
        test::RecordingPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QSignalSpy loaded(&player.engine(), &MpvEngine::fileLoaded);

        QCoro::Task<> starting = player.play();
        if (afterOpen)
            QVERIFY(loaded.count() == 1 || loaded.wait(15000));
        test::runTask(player.pause());
        test::runTask(std::move(starting), 15000);
        test::processEvents(300);
        QVERIFY(!player.isPlaying());

        test::runTask(player.play());
        QVERIFY(player.isPlaying());
        QCOMPARE(player.volumes.last().value, 0.5);
    }

    void restoredPositionSeeksAfterTheFirstBuffering()
    {
        test::LogCapture log;
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_long)}, 0, 95000));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QCOMPARE(player.pendingSeek(), std::optional(95000ms));
        QVERIFY(test::waitUntil([&] { return !player.pendingSeek() && qAbs(player.position().count() - 95000) < 100; }, 15000));
        QVERIFY(!player.isPlaying());
        QVERIFY(log.contains(QStringLiteral("开始恢复播放列表")));
        QVERIFY(log.contains(QStringLiteral("恢复播放进度至: 0:01:35.000000")));
    }

    void queueEventsSyncAfterTheDebounce()
    {
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium), test::songItem(QStringLiteral("b"), m_short)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QVERIFY(test::waitUntil([&] { return player.duration() > 0ms; }));
        test::processEvents(100);
        QSignalSpy loaded(&player.engine(), &MpvEngine::fileLoaded);

        queue.mutableQueue().currentIndex = 1;
        for (int i = 0; i < 3; ++i) {
            queue.post(PlayerEvent::ofQueue(queue.queue()->items));
            test::processEvents(50);
        }
        QCOMPARE(loaded.count(), 0);
        QVERIFY(loaded.wait(15000));
        test::processEvents(300);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(player.engine().firstItem()->url, QUrl::fromLocalFile(m_short).toString());
        QVERIFY(!player.isPlaying());

        // An empty list pauses a playing engine.
        test::runTask(player.play());
        QVERIFY(player.isPlaying());
        queue.post(PlayerEvent::ofQueue(QList<QueueItem>{}));
        QVERIFY(test::waitUntil([&] { return !player.isPlaying(); }, 15000));
    }

    // A server that answers the stream with 200 and an XML error: libmpv gives up on the file;
    // that is a playback error (logged, toasted) and the queue goes on to the next song.
    void unplayableStreamIsAnErrorAndTheQueueMovesOn()
    {
        test::LogCapture log;
        test::HostileServer server;
        server.misbehave("/song/a", test::Hostility::errorAs200);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a")), test::songItem(QStringLiteral("b"), m_short)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        QStringList toasts;
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.showErrorToast = [&toasts](const QString& text) { toasts << text; };
        LocalPlayer player(queue, settings, proxy, options);

        test::runTask(player.play());
        QVERIFY(test::waitUntil([&] { return queue.skips == 1; }, 8000));
        QCOMPARE(toasts.size(), 1);
        QVERIFY2(toasts.first().startsWith(QStringLiteral("Song a: ")), qPrintable(toasts.first()));
        const QStringList errors = log.messages(LogLevel::error);
        QVERIFY2(std::any_of(errors.cbegin(), errors.cend(),
                             [](const QString& m) { return m.startsWith(QStringLiteral("播放异常：")) && m.contains("Song a"); }),
                 qPrintable(log.dump()));
        // The next song plays.
        QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.position() > 0ms; }, 15000));
        QCOMPARE(player.engine().firstItem()->url, QUrl::fromLocalFile(m_short).toString());
    }

    // A stream that fails through the real caching proxy: libmpv's reports name the proxy's
    // URL, and the "播放异常" lines keep its token out of the log.
    void playbackErrorsThroughTheProxyHideItsToken()
    {
        test::TempAppFolder folder;
        QDir().mkpath(audioCacheFolder());
        test::LogCapture log;
        test::FakeHttpServer server;
        server.route("GET", QStringLiteral("/song/a"), test::FakeReply::withStatus(404, "gone"));
        CachingProxyHooks hooks;
        hooks.baseUrl = [&server] { return server.baseUrl(); };
        hooks.streamUrl = [&server](const QueueItem& item) { return server.baseUrl() + QStringLiteral("/song/") + item.itemId; };
        hooks.requestHeaders = [](const QueueItem&) { return HttpHeaders{}; };
        hooks.cachedAudioPath = [](const QueueItem& item) { return QDir(audioCacheFolder()).filePath(item.id + QStringLiteral(".mp3")); };
        hooks.saveWhenStreaming = [] { return true; };
        CachingProxyControl proxy(hooks);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"))}));
        test::FixedSettings settings;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());

        test::runTask(player.play());
        QVERIFY(server.waitForRequests(1, 15000));
        const QByteArray token = proxy.proxy().token();
        QVERIFY(!token.isEmpty());
        QVERIFY2(log.waitFor(QStringLiteral("127.0.0.1:%1/***/song/a").arg(proxy.proxy().port()), 15000), qPrintable(log.dump()));
        const QStringList errors = log.messages(LogLevel::error);
        QVERIFY(std::any_of(errors.cbegin(), errors.cend(), [](const QString& m) { return m.startsWith(QStringLiteral("播放异常：")); }));
        QVERIFY2(!log.dump().contains(QString::fromLatin1(token)), qPrintable(log.dump()));
    }

    // The same failure with the song's server gone: the player stops on that song with one
    // message, instead of failing through the rest of the queue.
    void unreachableServerStopsOnTheFailedSong()
    {
        test::HostileServer server;
        server.misbehave("/song/a", test::Hostility::errorAs200);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a")), test::songItem(QStringLiteral("b"), m_short)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        QStringList toasts;
        QStringList asked;
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.showErrorToast = [&toasts](const QString& text) { toasts << text; };
        options.serverReachable = [&asked](const QueueItem& item) -> QCoro::Task<bool> {
            asked << item.id;
            co_return false;
        };
        LocalPlayer player(queue, settings, proxy, options);
        QList<bool> playing;
        connect(&player, &PlayerBackend::playerEvent, &player, [&playing](const PlayerEvent& event) {
            if (event.playing)
                playing << *event.playing;
        });

        test::runTask(player.play());
        QVERIFY(test::waitUntil([&] { return !toasts.isEmpty(); }, 8000));
        test::processEvents(500);
        QCOMPARE(asked, QStringList{QStringLiteral("a")});
        QCOMPARE(toasts, QStringList{serverUnreachableText()});
        QCOMPARE(queue.skips, 0);
        QCOMPARE(queue.queue()->currentIndex, std::optional(0));
        QVERIFY(!player.isPlaying());
        QVERIFY(!playing.isEmpty());
        QCOMPARE(playing.last(), false);
    }

    // Next while paused opens the next song paused; with its server gone it cannot be read, and
    // the Play that follows (the player bar's Next plays) says so once, whether it was asked
    // while the server was being asked or after.
    void nextWhilePausedToAGoneServerSaysItOnce_data()
    {
        QTest::addColumn<bool>("playBeforeTheVerdict");
        QTest::newRow("Play asked while the server is asked") << true;
        QTest::newRow("Play asked after the verdict") << false;
    }

    void nextWhilePausedToAGoneServerSaysItOnce()
    {
        QFETCH(bool, playBeforeTheVerdict);
        test::HostileServer server;
        server.misbehave("/song/b", test::Hostility::errorAs200);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_long), test::songItem(QStringLiteral("b"))}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        QStringList toasts;
        int asked = 0;
        test::AnswerGate verdict;
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.showErrorToast = [&toasts](const QString& text) { toasts << text; };
        options.serverReachable = [&](const QueueItem&) -> QCoro::Task<bool> {
            ++asked;
            co_await verdict.pass();
            co_return false;
        };
        LocalPlayer player(queue, settings, proxy, options);
        test::runTask(player.play());
        QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.position() > 0ms; }, 15000));
        test::runTask(player.pause());

        verdict.holding = true;
        QVERIFY(test::runTask(queue.skipToNext()));
        QVERIFY(test::waitUntil([&] { return asked == 1; }, 15000));
        if (playBeforeTheVerdict) {
            spawn(player.play(), QStringLiteral("play"));
            verdict.open();
        } else {
            verdict.open();
            test::processEvents(300);
            QVERIFY(toasts.isEmpty());   // nobody asked it to play yet
            spawn(player.play(), QStringLiteral("play"));
        }
        QVERIFY(test::waitUntil([&] { return !toasts.isEmpty(); }, 15000));
        test::processEvents(1500);
        QCOMPARE(toasts, QStringList{serverUnreachableText()});
        QVERIFY(!player.isPlaying());
        QCOMPARE(queue.skips, 1);
        QCOMPARE(queue.queue()->currentIndex, std::optional(1));
    }

    // Without a sound output (no sound server, no device) every song would fail alike: the player
    // stops on the first with one message and asks the server for no further stream. A later Play
    // tries the output again, on the same song.
    void noAudioOutputStopsWithOneMessage()
    {
        QFile tone(m_medium);
        QVERIFY(tone.open(QIODevice::ReadOnly));
        test::FakeHttpServer server;
        test::serveFile(server, tone.readAll(), "audio/mpeg");
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a")), test::songItem(QStringLiteral("b")),
                                      test::songItem(QStringLiteral("c"))}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        QStringList toasts;
        LocalPlayer::Options options = test::silentPlayerOptions();
        // an output that cannot open: a file in a folder that is not there
        options.engine.extra = {{"ao", "pcm"}, {"ao-pcm-file", m_dir.filePath(QStringLiteral("none/out.wav")).toUtf8()}};
        options.showErrorToast = [&toasts](const QString& text) { toasts << text; };
        test::LogCapture log;
        LocalPlayer player(queue, settings, proxy, options);
        const auto onlyTheFirstSong = [&server] {
            const QList<test::RecordedRequest> requests = server.requests();
            return !requests.isEmpty() && std::all_of(requests.cbegin(), requests.cend(), [](const test::RecordedRequest& r) {
                return r.path == QLatin1String("/song/a");
            });
        };

        for (int attempt = 1; attempt <= 2; ++attempt) {
            test::runTask(player.play());
            QVERIFY2(test::waitUntil([&] { return toasts.size() == attempt; }, 15000), qPrintable(log.dump()));
            test::processEvents(1500);
            QCOMPARE(toasts, QStringList(attempt, noAudioOutputText()));
            QCOMPARE(queue.skips, 0);
            QCOMPARE(queue.queue()->currentIndex, std::optional(0));
            QVERIFY(!player.isPlaying());
            QVERIFY2(onlyTheFirstSong(), qPrintable(log.dump()));
        }
        QCOMPARE(log.count(QStringLiteral("[player]无法打开音频输出，停止播放"), true), 2);
    }

    // A restored queue whose song cannot be opened (the server is away at start) keeps its song
    // and position: the failure is reported, but nothing moves until the user plays.
    void unplayableRestoredSongKeepsItsPlace()
    {
        test::LogCapture log;
        test::HostileServer server;
        server.misbehave("/song/a", test::Hostility::errorAs200);
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a")), test::songItem(QStringLiteral("b"), m_short)}, 0, 95000));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());

        QVERIFY2(test::waitUntil([&] {
            const QStringList errors = log.messages(LogLevel::error);
            return std::any_of(errors.cbegin(), errors.cend(), [](const QString& m) { return m.contains("Song a"); });
        }, 8000), qPrintable(log.dump()));
        test::processEvents(300);
        QCOMPARE(queue.skips, 0);
        QCOMPARE(queue.queue()->currentIndex, std::optional(0));
        QCOMPARE(queue.queue()->position, 95000);
        QVERIFY(!player.isPlaying());
    }

    // Play on such a song opens it again: it plays once the server answers, and when it still
    // cannot be read the player stops there with a message, instead of "playing" nothing at 0:00.
    void playOnAnUnreadRestoredSongOpensItAgain_data()
    {
        QTest::addColumn<bool>("serverBack");
        QTest::newRow("server back") << true;
        QTest::newRow("still failing") << false;
    }
    void playOnAnUnreadRestoredSongOpensItAgain()
    {
        QFETCH(bool, serverBack);
        QFile file(m_medium);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray audio = file.readAll();
        const QByteArray xmlError = R"(<subsonic-response status="failed"><error code="70" message="gone"/></subsonic-response>)";
        test::FakeHttpServer server;
        server.route("GET", QStringLiteral("/song/a"), test::FakeReply::ok(serverBack ? audio : xmlError, "audio/mpeg"));
        server.enqueue("GET", QStringLiteral("/song/a"), test::FakeReply::ok(xmlError, "audio/mpeg"));
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a")), test::songItem(QStringLiteral("b"), m_short)}, 0, 0));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {server.port()};
        QStringList toasts;
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.showErrorToast = [&toasts](const QString& text) { toasts << text; };
        LocalPlayer player(queue, settings, proxy, options);
        QVERIFY(test::waitUntil([&] { return toasts.size() == 1; }, 8000));
        const int asked = server.requestCount(QStringLiteral("/song/a"));
        QVERIFY(asked >= 1);

        test::runTask(player.play());
        QVERIFY(test::waitUntil([&] { return server.requestCount(QStringLiteral("/song/a")) > asked; }, 5000));
        if (serverBack) {
            QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.position() > 0ms; }, 8000));
        } else {
            QVERIFY(test::waitUntil([&] { return toasts.size() == 2; }, 8000));
            QVERIFY2(toasts.last().startsWith(QStringLiteral("Song a: ")), qPrintable(toasts.last()));
            test::processEvents(500);
            QVERIFY(!player.isPlaying());
            QVERIFY(!player.engine().firstItem());
        }
        QCOMPARE(queue.skips, 0);
        QCOMPARE(queue.queue()->currentIndex, std::optional(0));
    }

    void refusedConnectionRightAfterPlayRestartsTheProxy()
    {
        test::LogCapture log;
        QFile file(m_medium);
        QVERIFY(file.open(QIODevice::ReadOnly));
        test::FakeHttpServer server;
        server.setDefaultHandler([body = file.readAll()](const test::RecordedRequest&) { return test::FakeReply::ok(body, "audio/mpeg"); });
        quint16 refusing = 0;
        {
            test::FakeHttpServer gone;
            refusing = gone.port();
        }
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"))}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        proxy.ports = {refusing, server.port()};
        proxy.headers = {{"Authorization", "Token a,b"}};
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());

        test::runTask(player.play());
        QVERIFY(log.waitFor(QStringLiteral("代理服务异常，重启代理服务"), 15000));
        QCOMPARE(proxy.restarts, 2);
        QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.position() > 0ms; }, 15000));
        QVERIFY(server.requestCount(QStringLiteral("/song/a")) >= 1);
        QCOMPARE(server.requests(QStringLiteral("/song/a")).first().header("Authorization"), QByteArray("Token a,b"));
        QCOMPARE(player.engine().playlistCount(), 1);

        // The error line is logged, with the credential masked.
        const QStringList errors = log.messages(LogLevel::error);
        QVERIFY(std::any_of(errors.cbegin(), errors.cend(), [](const QString& m) { return m.startsWith(QStringLiteral("播放异常：")); }));
        for (const QString& m : errors)
            QVERIFY2(!m.contains(QStringLiteral("secret-token")), qPrintable(m));
    }

    void reopenAfterARestartSeeksBack()
    {
        QFile file(m_long);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // the seek below may take seconds on a loaded machine: the report still counts as fresh
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.restartWindow = 60000ms;
        ServedSong f(file.readAll(), options);
        test::LogCapture& log = f.log;
        test::FakeHttpServer& server = f.server;
        test::FakeProxy& proxy = f.proxy;
        LocalPlayer& player = *f.player;

        test::runTask(player.play());
        test::runTask(player.seek(40000ms));
        QVERIFY2(test::waitUntil([&] { return player.position() >= 40000ms; }, 3000),
                 qPrintable(log.dump() + QStringLiteral("\nplaying=%1 position=%2").arg(player.isPlaying()).arg(player.position().count())));
        const int requestsBefore = server.requestCount();
        // libmpv's report of the refused reconnect, while play is still fresh.
        emit player.engine().errorText(QStringLiteral("[ffmpeg] tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"));
        QVERIFY(log.waitFor(QStringLiteral("代理服务异常，重启代理服务"), 15000));
        QVERIFY(log.waitFor(QStringLiteral("[player]恢复播放进度至: 0:00:40"), 15000));
        QVERIFY(test::waitUntil([&] { return server.requestCount() > requestsBefore; }, 15000));
        QVERIFY(test::waitUntil([&] { return player.isPlaying() && player.position() >= 40000ms && player.position() < 45000ms; }, 15000));
        QCOMPARE(proxy.restarts, 2);

        // Once the proxy was restarted for a start, the same report only logs.
        log.clear();
        emit player.engine().errorText(QStringLiteral("[ffmpeg] tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"));
        QVERIFY(log.waitFor(QStringLiteral("播放异常："), 15000));
        test::processEvents(200);
        QVERIFY(!log.contains(QStringLiteral("代理服务异常，重启代理服务")));
        QCOMPARE(proxy.restarts, 2);
    }

    // More than a second after a start the same report only logs.
    void aLateRefusalOnlyLogs()
    {
        QFile file(m_long);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ServedSong f(file.readAll(), test::silentPlayerOptions());
        test::runTask(f.player->play());
        const int restarts = f.proxy.restarts;
        test::processEvents(1200);
        emit f.player->engine().errorText(QStringLiteral("[ffmpeg] tcp: Connection to tcp://127.0.0.1:1 failed: Connection refused"));
        QVERIFY(f.log.waitFor(QStringLiteral("播放异常："), 15000));
        test::processEvents(200);
        QVERIFY(!f.log.contains(QStringLiteral("代理服务异常，重启代理服务")));
        QCOMPARE(f.proxy.restarts, restarts);
    }

    void devicesReachTheEventBus()
    {
        test::FakeQueue queue;
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer player(queue, settings, proxy, test::silentPlayerOptions());
        QList<AudioDevice> devices;
        std::optional<AudioDevice> current;
        QObject owner;
        auto a = appEventBus().on<AudioDevicesChangedEvent>(&owner, [&](const AudioDevicesChangedEvent& e) { devices = e.devices; });
        auto b = appEventBus().on<AudioDeviceChangedEvent>(&owner, [&](const AudioDeviceChangedEvent& e) { current = e.device; });
        QVERIFY(test::waitUntil([&] { return !devices.isEmpty() && current.has_value(); }));
        QVERIFY(devices.contains(AudioDevice{QStringLiteral("auto"), QStringLiteral("Autoselect device")}));

        player.setAudioDevice(AudioDevice{QStringLiteral("null"), {}});
        QVERIFY(test::waitUntil([&] { return current && current->name == QStringLiteral("null"); }));
        QCOMPARE(player.playableDevices(), QList<OutputDevice>{localOutputDevice()});
        QCOMPARE(localOutputDevice().id, QStringLiteral("local"));
    }

    void refusedFocusLeavesTheSongPaused()
    {
        struct Refusing : AudioSession {
            bool activate() override { return false; }
        } session;
        test::LogCapture log;
        test::FakeQueue queue;
        queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"), m_medium)}));
        test::FixedSettings settings;
        test::FakeProxy proxy;
        LocalPlayer::Options options = test::silentPlayerOptions();
        options.session = &session;
        LocalPlayer player(queue, settings, proxy, options);
        test::runTask(player.play());
        QVERIFY(log.contains(QStringLiteral("获取音频焦点失败")));
        QVERIFY(player.engine().firstItem());
        test::processEvents(200);
        QVERIFY(!player.isPlaying());
    }

private:
    // A player over `songs` whose fade-outs follow a clock the test moves by hand.
    // One song served over HTTP; the proxy's port after a restart is the same server's.
    struct ServedSong {
        ServedSong(const QByteArray& audio, const LocalPlayer::Options& options)
        {
            test::serveFile(server, audio, "audio/wav");
            queue.setQueue(test::queueOf({test::songItem(QStringLiteral("a"))}));
            proxy.ports = {server.port(), server.port()};
            player.emplace(queue, settings, proxy, options);
        }

        test::LogCapture log;
        test::FakeHttpServer server;
        test::FakeQueue queue;
        test::FixedSettings settings;
        test::FakeProxy proxy;
        std::optional<LocalPlayer> player;
    };

    struct ClockedPlayer {
        ClockedPlayer(const QList<QueueItem>& songs, double volume)
        {
            queue.setQueue(test::queueOf(songs));
            settings.playerVolume = volume;
        }
        // Plays the first song and forgets the volumes of its fade-in.
        bool startPlaying()
        {
            QSignalSpy loaded(&player.engine(), &MpvEngine::fileLoaded);
            test::runTask(player.play());
            const bool ok = player.isPlaying() && (loaded.count() == 1 || loaded.wait(15000));
            player.volumes.clear();
            return ok;
        }

        ManualSteadyClock clock;
        test::FakeQueue queue;
        test::FixedSettings settings;
        test::FakeProxy proxy;
        test::RecordingPlayer player{queue, settings, proxy, withClock(clock)};

    private:
        static LocalPlayer::Options withClock(const SteadyClock& clock)
        {
            LocalPlayer::Options options = test::silentPlayerOptions();
            options.fadeClock = &clock;
            return options;
        }
    };

    QTemporaryDir m_dir;
    QString m_short;
    QString m_medium;
    QString m_long;
};

QTEST_GUILESS_MAIN(TestLocalPlayer)
#include "tst_local_player.moc"
