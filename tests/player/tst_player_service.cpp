/*
 * Checks the player service against fake back-ends, a hand-driven clock and hand-fired timers, so
 * results do not depend on real time passing. A test builds a Fixture, emits events on a back-end
 * or on the queue, and reads the outcome from Qt signals, from counters in the fakes or from
 * captured log text. Events on the application bus are queued, so a test drains the bus before it
 * counts them. For the sleep timer the clock is advanced first and the timer fired second, because
 * expiry is judged by the clock and not by the number of timer shots.
 */
#include "base/event_bus.h"
#include "player/effective_volume.h"
#include "base/app_events.h"
#include "player/player_service.h"
#include "player/throttler.h"
#include "player_fakes.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

const OutputDevice kLocal{PlayerType::local, ConnectingState::disconnected, QStringLiteral("local"),
                          QStringLiteral("Current Device")};
const OutputDevice kRenderer{PlayerType::dlna, ConnectingState::disconnected, QStringLiteral("uuid:r1"),
                             QStringLiteral("Living room")};

// A service with a fake controller and both back-ends registered, as the start-up step leaves it.
struct Fixture {
    ManualClock clock;
    test::ManualTimers timers;
    std::shared_ptr<test::FakeSettings> settings = std::make_shared<test::FakeSettings>();
    // Must stay below clock and timers: members are built in declaration order and destroyed in
    // reverse, so both exist for the service's whole life.
    PlayerService service{clock, timers.factory()};
    // Raw views of objects that the constructor hands over to the service. They are valid only as
    // long as the service keeps those objects, and nothing here deletes them.
    test::FakeQueueControl* queue = nullptr;
    test::OutputFakeBackend* local = nullptr;
    test::OutputFakeBackend* dlna = nullptr;

    // With ready set to false both back-ends are registered but none is active yet, which is the
    // state before start-up has finished.
    explicit Fixture(bool ready = true)
    {
        auto controller = std::make_unique<test::FakeQueueControl>();
        // The raw pointer has to be taken before the move, which leaves controller empty. Both
        // back-ends are then built on this same queue and settings, so a change made through
        // f.queue or f.settings is seen by them too.
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(settings);
        auto l = std::make_unique<test::OutputFakeBackend>(*queue, *settings, QList<OutputDevice>{kLocal});
        auto d = std::make_unique<test::OutputFakeBackend>(*queue, *settings, QList<OutputDevice>{kRenderer});
        local = l.get();
        dlna = d.get();
        service.addPlayer(PlayerType::local, std::move(l));
        service.addPlayer(PlayerType::dlna, std::move(d));
        service.installControllerItemForwarder();
        if (ready)
            service.setReady();
    }
};

// Counts SleepTimerTickEvents as the bus delivers them.
struct TickCounter {
    QObject context;
    int count = 0;
    // The handler captures this, so the counter has to stay where it was built. It is the last
    // member, so context and count are ready before a first event can arrive.
    Subscription sub = appEventBus().on<SleepTimerTickEvent>(&context, [this](const SleepTimerTickEvent&) { ++count; });
    // Delivers what is queued, then returns the count and resets it to zero, so each call reports
    // only the ticks since the previous one.
    int take()
    {
        appEventBus().drain();
        return std::exchange(count, 0);
    }
};

} // namespace

class TestPlayerService : public QObject {
    Q_OBJECT
private slots:
    void activePlayerIsLocalOnceReady()
    {
        // Before setReady() the service answers null rather than throwing, even though the local
        // back-end is already registered.
        Fixture f(false);
        QCOMPARE(f.service.activePlayer(), nullptr);
        f.service.setReady();
        QCOMPARE(f.service.activePlayer(), f.local);
        QCOMPARE(f.service.activePlayer(PlayerType::dlna), f.dlna);

        // A service that is ready but has no local back-end throws, unlike the null answer of one
        // that is not ready.
        PlayerService lone;
        lone.setReady();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, lone.activePlayer());
    }

    void forwardsOnlyTheActiveBackendsPlaybackValues()
    {
        Fixture f;
        int saves = 0;
        f.service.setSaveQueueSoon([&] { ++saves; });
        QList<PlaybackProgress> lyricUpdates;
        f.service.setLyricLineUpdater([&](const PlaybackProgress& p) { lyricUpdates << p; });
        QSignalSpy events(&f.service, &PlayerService::playerEvent);
        QSignalSpy playing(&f.service, &PlayerService::playingChanged);
        QSignalSpy progress(&f.service, &PlayerService::progressChanged);
        QSignalSpy completed(&f.service, &PlayerService::trackCompleted);
        test::LogCapture logs;

        const PlaybackProgress at{3s, 10s, 180s};
        // The dlna back-end is registered but not active, so its playing, position and duration
        // events must cause neither a signal nor a queue save.
        f.dlna->emitEvent(PlayerEvent::ofPlaying(true));
        f.dlna->emitEvent(PlayerEvent::ofPosition(at));
        f.dlna->emitEvent(PlayerEvent::ofDuration(180s));
        QCOMPARE(events.count(), 0);
        QCOMPARE(saves, 0);

        f.local->emitEvent(PlayerEvent::ofPlaying(true));
        QCOMPARE(playing.count(), 1);
        QCOMPARE(playing.at(0).at(0).toBool(), true);
        QVERIFY2(logs.contains(QStringLiteral("播放状态: true")), qPrintable(logs.dump()));
        QCOMPARE(saves, 1);
        f.local->emitEvent(PlayerEvent::ofPlaying(false));
        // Both directions of the playing state ask for a save: one after true, two after false.
        QCOMPARE(saves, 2);

        // One position event has two receivers, the progress signal and the lyric updater, and
        // both must get the same three values unchanged.
        f.local->emitEvent(PlayerEvent::ofPosition(at));
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.at(0).at(0).value<PlaybackProgress>(), at);
        QCOMPARE(lyricUpdates, QList<PlaybackProgress>{at});

        // Completion is the exception to the filter: it is forwarded although dlna is not the
        // active back-end.
        f.dlna->emitEvent(PlayerEvent::ofTrackCompleted(true));
        QCOMPARE(completed.count(), 1);
    }

    void deviceEventsCarryTheMergedList()
    {
        Fixture f;
        QSignalSpy devices(&f.service, &PlayerService::playableDevicesChanged);
        // The events carry empty lists on purpose. The signal must hold the devices of both
        // back-ends whichever one sent the event, with the local device first. The extra
        // parentheses in the comparison below keep the commas in the braces from splitting the
        // macro's arguments.
        f.dlna->emitEvent(PlayerEvent::ofPlayableDevices({}));
        f.local->emitEvent(PlayerEvent::ofPlayableDevices({}));
        QCOMPARE(devices.count(), 2);
        for (const auto& args : devices)
            QCOMPARE(args.at(0).value<QList<OutputDevice>>(), (QList<OutputDevice>{kLocal, kRenderer}));
    }

    void controllerStreams()
    {
        Fixture f;
        QSignalSpy queueLists(f.queue, &QueueControl::queueChanged);
        QSignalSpy items(&f.service, &PlayerService::currentItemChanged);
        // A queue event without a list arrives as an empty list, so receivers of queueChanged need
        // no separate case for a missing one.
        f.queue->post(PlayerEvent::ofQueue(std::nullopt));
        f.queue->post(PlayerEvent::ofQueue(QList<QueueItem>{test::song("a")}));
        QCOMPARE(queueLists.count(), 2);
        QVERIFY(queueLists.at(0).at(0).value<QList<QueueItem>>().isEmpty());
        QCOMPARE(queueLists.at(1).at(0).value<QList<QueueItem>>().size(), 1);

        f.queue->post(PlayerEvent::ofAudioInfo(test::song("b")));
        // Unlike the queue, a missing item stays missing: the service passes on an empty optional,
        // which is how listeners learn that nothing is current.
        f.queue->post(PlayerEvent::ofAudioInfo(std::nullopt));
        QCOMPARE(items.count(), 2);
        QCOMPARE(items.at(0).at(0).value<std::optional<QueueItem>>()->id, QStringLiteral("b"));
        QVERIFY(!items.at(1).at(0).value<std::optional<QueueItem>>());
    }

    // The expected value is 0.8 * 10^(gain / 20), where gain is the chosen track or album gain
    // plus the pre-amplification. A total of -20 dB gives 0.8 * 0.1 = 0.08. A gain of exactly 0
    // counts as not set and makes the other one be used.
    void effectiveVolumeAppliesReplayGain_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("preferAlbum");
        QTest::addColumn<double>("preAmp");
        QTest::addColumn<double>("albumGain");
        QTest::addColumn<double>("trackGain");
        QTest::addColumn<bool>("hasItem");
        QTest::addColumn<double>("expected");

        QTest::newRow("replay gain off") << false << true << 0.0 << -6.0 << -6.0 << true << 0.8;
        QTest::newRow("no current item") << true << true << 0.0 << -6.0 << -6.0 << false << 0.8;
        QTest::newRow("album gain 0 falls back to track gain, -6 dB")
            << true << true << 0.0 << 0.0 << -6.0 << true << 0.8 * std::pow(10.0, -6.0 / 20.0);
        QTest::newRow("album gain preferred") << true << true << 0.0 << -20.0 << -6.0 << true << 0.08;
        QTest::newRow("track gain preferred") << true << false << 0.0 << -6.0 << -20.0 << true << 0.08;
        QTest::newRow("track gain 0 falls back to album gain") << true << false << 0.0 << -20.0 << 0.0 << true << 0.08;
        // 6 + (-26) = -20 dB, so the result is again 0.08.
        QTest::newRow("pre-amplification adds") << true << true << 6.0 << -26.0 << 0.0 << true << 0.08;
        // A total of +4 dB would give about 1.27, above full scale. Gain may only lower the
        // volume, so it stays at 0.8.
        QTest::newRow("positive total gain is clamped") << true << true << 0.0 << 4.0 << 0.0 << true << 0.8;
        QTest::newRow("both gains 0") << true << true << 0.0 << 0.0 << 0.0 << true << 0.8;
    }

    void effectiveVolumeAppliesReplayGain()
    {
        QFETCH(bool, enable);
        QFETCH(bool, preferAlbum);
        QFETCH(double, preAmp);
        QFETCH(double, albumGain);
        QFETCH(double, trackGain);
        QFETCH(bool, hasItem);
        QFETCH(double, expected);
        const ReplayGainChoice choice{enable, preferAlbum, preAmp};
        const auto item = hasItem ? std::optional<QueueItem>(test::song("x", albumGain, trackGain)) : std::nullopt;
        // The results come out of pow(), so they are compared with a tolerance instead of exactly.
        QVERIFY(std::abs(effectiveVolume(0.8, item, choice) - expected) < 1e-9);
    }

    void minusSixDecibelsIsAboutHalf()
    {
        Fixture f;
        f.settings->gain = ReplayGainChoice{true, true, 0.0};
        // The item at index 0 is the current one. Its album gain is 0, so the track gain of -6 dB
        // applies even though album gain is preferred: 10^(-6 / 20) is about 0.501 at full volume.
        f.queue->held = PlayQueue({test::song("x", 0.0, -6.0)}, 0, QStringLiteral("q"), PlayMode::all, {});
        QVERIFY(std::abs(f.local->effectiveVolume() - 0.501) < 0.001);

        // a volume change reaches every back-end with the effective value
        appEventBus().fire(VolumeChangedEvent{});
        appEventBus().drain();
        // Exactly one entry also shows that no volume was sent to the back-ends while the fixture
        // was set up.
        QCOMPARE(f.local->volumes.size(), 1);
        QCOMPARE(f.dlna->volumes.size(), 1);
        QVERIFY(std::abs(f.local->volumes.first() - 0.501) < 0.001);
    }

    void throttlerRunsOncePerPeriod()
    {
        ManualClock clock;
        Throttler throttler(1000ms, clock);
        int runs = 0;
        const auto run = [&] { ++runs; };
        QVERIFY(throttler.throttle(run));
        clock.advanceMs(200);
        QVERIFY(!throttler.throttle(run));
        clock.advanceMs(799);
        // 200 + 799 = 999 ms since the last run is still too early; one more millisecond completes
        // the period. The refused calls do not restart it.
        QVERIFY(!throttler.throttle(run));
        QCOMPARE(runs, 1);
        clock.advanceMs(1);
        QVERIFY(throttler.throttle(run));
        clock.advanceMs(-60'000);   // the wall clock set back
        // The elapsed time is now negative. The throttler has to run anyway, or it would stay
        // blocked for a minute until the clock caught up.
        QVERIFY(throttler.throttle(run));
        QCOMPARE(runs, 3);
    }

    void sleepTimerTicksAtItsMoments()
    {
        Fixture f;
        TickCounter ticks;
        test::LogCapture logs;
        f.service.sleepTimer().start(15min);
        // Starting posts a tick of its own, taken here so that it does not show up in the loop
        // below.
        QCOMPARE(ticks.take(), 1);
        QCOMPARE(f.timers.started.back()->interval, 1000ms);

        QList<int> announced;   // remaining whole seconds at each tick that posted an event
        for (int second = 1; second <= 900; ++second) {
            f.clock.advanceMs(1000);
            QVERIFY(f.timers.fire());
            if (ticks.take() > 0)
                announced << 900 - second;
        }
        // Ticks are posted every 20 seconds down to one minute, then every second: 42 moments from
        // 880 to 60 and 60 from 59 to 0. The timer itself fires each second throughout.
        QList<int> expected;
        for (int r = 880; r >= 60; r -= 20)
            expected << r;
        for (int r = 59; r >= 0; --r)
            expected << r;
        QCOMPARE(announced, expected);
        // At 0 seconds left the timer has not expired yet; it takes a shot after the end time,
        // here at second 901.
        QCOMPARE(f.local->pauses, 0);

        // the end: nothing plays, so playback pauses at once
        f.clock.advanceMs(1000);
        QVERIFY(f.timers.fire());
        QCOMPARE(ticks.take(), 2);   // the cancel and the stop
        QVERIFY(!f.timers.running());
        QVERIFY(!f.service.sleepTimer().endTime());
        QCOMPARE(f.local->pauses, 1);
        QVERIFY(logs.indexOf(QStringLiteral("到达预设定时停止时间")) < logs.indexOf(QStringLiteral("自动停止播放")));
        // indexOf() gives -1 for a message that was not logged, which would pass the order check
        // above, so its presence is checked separately.
        QVERIFY(logs.indexOf(QStringLiteral("到达预设定时停止时间")) >= 0);
    }

    void sleepTimerWaitsForTheNextSong()
    {
        Fixture f;
        TickCounter ticks;
        f.settings->stopWhenFinished = true;
        f.local->playing = true;
        SleepTimer& timer = f.service.sleepTimer();
        timer.start(2s);
        // Three shots are needed for two seconds, as the one at exactly 2 s does not yet count as
        // past the end. The timer then stops running and waits for the song change without
        // pausing.
        for (int i = 0; i < 3; ++i) {
            f.clock.advanceMs(1000);
            f.timers.fire();
        }
        QVERIFY(timer.stopAfterSong());
        QVERIFY(!timer.running());
        QCOMPARE(f.local->pauses, 0);

        f.queue->post(PlayerEvent::ofAudioInfo(std::nullopt));   // a cleared queue is not the next song
        QCOMPARE(f.local->pauses, 0);
        ticks.take();
        f.queue->post(PlayerEvent::ofAudioInfo(test::song("next")));
        QCOMPARE(f.local->pauses, 1);
        QVERIFY(!timer.stopAfterSong());
        QCOMPARE(ticks.take(), 1);

        // a new start while waiting drops the pending stop
        f.local->playing = true;
        timer.start(1s);
        // A single late shot is enough: 2000 ms on the clock is past the 1 s end.
        f.clock.advanceMs(2000);
        f.timers.fire();
        QVERIFY(timer.stopAfterSong());
        timer.start(10min);
        QVERIFY(!timer.stopAfterSong());
        f.queue->post(PlayerEvent::ofAudioInfo(test::song("other")));
        // The count stays at 1 from the first part, so the song change no longer stops playback
        // once start() has replaced the waiting state.
        QCOMPARE(f.local->pauses, 1);
        timer.cancel();
        QVERIFY(!timer.running());
    }

    void sleepTimerStopsAtOnceWhenNotWaiting_data()
    {
        QTest::addColumn<bool>("stopWhenFinished");
        QTest::addColumn<bool>("playing");
        // Waiting for the song's end needs both the setting and something playing; each row lacks
        // one of the two.
        QTest::newRow("setting off, playing") << false << true;
        QTest::newRow("setting on, nothing playing") << true << false;
    }

    void sleepTimerStopsAtOnceWhenNotWaiting()
    {
        QFETCH(bool, stopWhenFinished);
        QFETCH(bool, playing);
        Fixture f;
        f.settings->stopWhenFinished = stopWhenFinished;
        f.local->playing = playing;
        f.service.sleepTimer().start(1s);
        f.clock.advanceMs(1500);
        f.timers.fire();
        QCOMPARE(f.local->pauses, 1);
        QVERIFY(!f.service.sleepTimer().stopAfterSong());
    }

    void sleepTimerWithoutPlayersOnlyLogs()
    {
        // Not ready means no active player, so expiry has nothing to pause. It must still log and
        // post both ticks instead of failing on the null player.
        Fixture f(false);
        TickCounter ticks;
        test::LogCapture logs;
        f.service.sleepTimer().start(1s);
        ticks.take();
        f.clock.advanceMs(1001);
        f.timers.fire();
        QVERIFY(logs.contains(QStringLiteral("自动停止播放")));
        QCOMPARE(f.local->pauses, 0);
        QCOMPARE(ticks.take(), 2);
    }
};

// Runs without a GUI application. The .moc file included below is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestPlayerService)
#include "tst_player_service.moc"
