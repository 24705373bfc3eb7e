// The desktop's view of the player, through playerctl on the test's own session bus.

#include "app/media_session/create_media_session.h"
#include "app/media_session/media_session_bridge.h"
#include "app/media_session/mpris_adaptors.h"
#include "app/media_session/mpris_service.h"
#include "player/player_fakes.h"
#include "player/player_service.h"
#include "settings/global_settings.h"
#include "settings/player_settings.h"
#include "support/log_capture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

using QueueWithPrevious = test::FakeQueueControl;

// A fake output that records plays and seeks instead of performing them. Its position stays at the
// value in `at` however often it is sought, so a relative seek has a fixed base to be computed
// from.
class SeekingBackend : public test::OutputFakeBackend {
public:
    using OutputFakeBackend::OutputFakeBackend;
    QCoro::Task<> play() override
    {
        // Just the count moves: no playing event is emitted, so the status the desktop reads does
        // not turn to Playing because of a play command.
        ++plays;
        co_return;
    }
    QCoro::Task<> seek(std::chrono::milliseconds p) override
    {
        // Kept in order of arrival, and `at` is left alone, so tests can compare the whole list of
        // requested targets.
        seeks << p;
        co_return;
    }
    std::chrono::milliseconds position() const override { return at; }
    QList<std::chrono::milliseconds> seeks;
    std::chrono::milliseconds at{12'000};
};

// The album is derived from the id, so "b" gives "Album b". The fixed 200 s comes out on the bus
// as 200000000, because MPRIS lengths are in microseconds.
QueueItem track(const QString& id, const QString& title, const QString& artist)
{
    QueueItem item = test::song(id);
    item.title = title;
    item.artist = artist;
    item.album = QStringLiteral("Album ") + id;
    item.duration = 200s;
    return item;
}

// Runs playerctl against this process's player; its output without the line end.
QString playerctl(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("velorin")} + args);
    // Our side answers on this thread's event loop, so keep it turning while playerctl waits.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30'000))
        process.kill();
    // Returns at once when playerctl has already ended; after a kill it gives the process time to
    // go before its output is read.
    process.waitForFinished(5'000);
    // Standard error and the exit code are not looked at, so a failed command shows up as an
    // unexpected, often empty, string in the caller's comparison.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Sends the call from a bus connection of this name and waits for its answer.
void callFromOwnConnection(const QDBusMessage& call, const QString& name)
{
    // The player answers on this same thread, so a blocking call would wait for a reply that
    // cannot be produced. The call is sent asynchronously and the event loop turns until it
    // finishes.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    QDBusPendingCall pending = other.asyncCall(call, 20'000);
    // The wait is longer than the call's own 20 s limit, so an unanswered call ends as an error
    // before the wait gives up. The reply is not inspected: a refusal returns here just like a
    // success, and callers check the effect on the player instead.
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 25'000);
    // Frees the name, so the next call can open a new connection under it; the volume drag below
    // does this thirty times with "mixer".
    QDBusConnection::disconnectFromBus(name);
}

// Sets the player's volume the way a panel's slider does, from a connection of its own.
void setVolumeOverBus(double volume)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                       QString::fromLatin1(MprisService::kObjectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Set"));
    // Properties.Set takes its value as a D-Bus variant. A bare double would give the message a
    // different signature, hence the QDBusVariant wrapper.
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Volume")
         << QVariant::fromValue(QDBusVariant(volume));
    callFromOwnConnection(call, QStringLiteral("mixer"));
}

// Moves the player to `positionUs` of the track `trackId`, as a panel does, from a connection of its own.
void setPositionOverBus(const QDBusObjectPath& trackId, qlonglong positionUs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                       QString::fromLatin1(MprisService::kObjectPath),
                                                       QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                       QStringLiteral("SetPosition"));
    // The id has to travel as an object path and the position as a 64-bit integer of microseconds,
    // so 40 s is 40'000'000.
    call << QVariant::fromValue(trackId) << positionUs;
    callFromOwnConnection(call, QStringLiteral("panel"));
}

// Collects the property changes announced on the bus, in order of arrival. It is hooked up by a
// string-based SLOT, so the parameter types of onChanged must stay in step with the signature
// given at the connect and disconnect calls.
class PropertiesChangedRecorder : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> changes;
public slots:
    void onChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        // PropertiesChanged is one signal shared by all interfaces of the object, so changes to
        // others are dropped here.
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes << changed;
    }
};

} // namespace

// The tests run in the order they are declared and share one service, queue, backend and bridge,
// built in initTestCase. A test that changes the playing state or the current index must put it
// back, since later ones count on a paused player with "b" current.
class TestMprisService : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    test::ManualTimers m_timers;
    // Kept apart from the service's timers, so a test can inspect and fire the volume log's delay
    // without setting off anything else.
    test::ManualTimers m_volumeTimers;
    std::shared_ptr<test::FakeSettings> m_settings = std::make_shared<test::FakeSettings>();
    // Declared after the clock, timers and settings it is built with, so it is destroyed before
    // them.
    std::unique_ptr<PlayerService> m_service;
    // This and m_local point at objects handed over to m_service, and must not be deleted here or
    // used once the service has let go of them.
    QueueWithPrevious* m_queue = nullptr;
    SeekingBackend* m_local = nullptr;
    MediaSessionBridge* m_bridge = nullptr;

    // Replaces the whole queue with the same three songs; `current` is a zero-based index, so 1 is
    // "b", titled "Second".
    void setQueue(PlayMode mode, int current)
    {
        m_queue->held = PlayQueue({track("a", "First", "Ann/Bob"), track("b", "Second", "Cy"), track("c", "Third", "Di")},
                                  current, QStringLiteral("q"), mode, {});
        // Assigning `held` announces nothing by itself; this event is what tells listeners that
        // the queue or its mode changed.
        m_queue->post(PlayerEvent::ofQueue(m_queue->held->orderedItems()));
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without a bus or playerctl
        // reports skipped tests rather than failures.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
            QSKIP("playerctl is not installed");
        m_service = std::make_unique<PlayerService>(m_clock, m_timers.factory());
        auto controller = std::make_unique<QueueWithPrevious>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty; the
        // backend below is handled the same way.
        m_queue = controller.get();
        m_service->setQueueController(std::move(controller));
        m_service->setSettings(m_settings);
        auto local = std::make_unique<SeekingBackend>(*m_queue, *m_settings);
        m_local = local.get();
        m_service->addPlayer(PlayerType::local, std::move(local));
        m_service->installControllerItemForwarder();
        m_service->setReady();
        // Queue and current song are in place before the media session is created, so there is
        // already a song to show when the first test asks.
        setQueue(PlayMode::all, 1);
        m_queue->post(PlayerEvent::ofAudioInfo(m_queue->currentItem()));
        // waitFor turns the event loop until the coroutine is done, so the bridge is complete
        // before any test runs.
        m_bridge = QCoro::waitFor(createMediaSession(*m_service, QDBusConnection::sessionBus(), m_volumeTimers.factory()));
        QVERIFY(m_bridge);
    }

    void theDesktopSeesTheSong()
    {
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                            QStringLiteral("{{xesam:title}}|{{xesam:album}}|{{xesam:artist}}|{{mpris:length}}")}),
                 QStringLiteral("Second|Album b|Cy|200000000"));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    }

    // The mode is passed as an int and cast back in the test. Shuffle has no loop state of its
    // own: it reads as loop "None" with shuffle "On", while the other two modes read as shuffle
    // "Off".
    void playingAndPlayModeReachTheDesktop_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("shuffle");
        QTest::newRow("all, playing") << int(PlayMode::all) << true << "Playing" << "Playlist" << "Off";
        QTest::newRow("shuffle, paused") << int(PlayMode::shuffle) << false << "Paused" << "None" << "On";
        QTest::newRow("one, playing") << int(PlayMode::one) << true << "Playing" << "Track" << "Off";
    }

    void playingAndPlayModeReachTheDesktop()
    {
        QFETCH(int, mode);
        QFETCH(bool, playing);
        QFETCH(QString, status);
        QFETCH(QString, loop);
        QFETCH(QString, shuffle);

        PropertiesChangedRecorder recorder;
        // Subscribed before anything is changed, so the signals caused below cannot be missed.
        QDBusConnection watcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"));
        QVERIFY(watcher.connect(QString::fromLatin1(MprisService::kServiceName), QString::fromLatin1(MprisService::kObjectPath),
                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                &recorder, SLOT(onChanged(QString, QVariantMap, QStringList))));

        setQueue(PlayMode(mode), 1);
        // The backend's own flag and the event are set together, so asking the backend and
        // listening to it give the same answer.
        m_local->playing = playing;
        m_local->emitEvent(PlayerEvent::ofPlaying(playing));

        QCOMPARE(playerctl({QStringLiteral("status")}), status);
        QCOMPARE(playerctl({QStringLiteral("loop")}), loop);
        QCOMPARE(playerctl({QStringLiteral("shuffle")}), shuffle);
        // Panels learn of it without asking.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(recorder.changes.cbegin(), recorder.changes.cend(), [&](const QVariantMap& m) {
            // Either property is enough, because a row may change just one. "all, playing" keeps
            // the loop at Playlist and moves the status; "shuffle, paused" starts out paused and
            // moves the loop to None.
            return m.value(QStringLiteral("PlaybackStatus")).toString() == status
                || m.value(QStringLiteral("LoopStatus")).toString() == loop;
        }), 20'000);
        // The recorder is local to this function, so it is unhooked before it goes out of scope.
        watcher.disconnect(QString::fromLatin1(MprisService::kServiceName), QString::fromLatin1(MprisService::kObjectPath),
                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                           &recorder, SLOT(onChanged(QString, QVariantMap, QStringList)));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        // Back to paused, which the last test expects to read.
        m_local->playing = false;
        m_local->emitEvent(PlayerEvent::ofPlaying(false));
    }

    void theDesktopsCommandsActOnThePlayer()
    {
        setQueue(PlayMode::all, 1);
        // The counters run on across tests, so the checks are made against their values at this
        // point.
        const int plays = m_local->plays, pauses = m_local->pauses, skips = m_queue->skips;
        test::LogCapture logs;
        playerctl({QStringLiteral("play")});
        QTRY_COMPARE_WITH_TIMEOUT(m_local->plays, plays + 1, 20'000);
        playerctl({QStringLiteral("pause")});
        QTRY_COMPARE_WITH_TIMEOUT(m_local->pauses, pauses + 1, 20'000);
        playerctl({QStringLiteral("next")});
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->skips, skips + 1, 20'000);
        playerctl({QStringLiteral("previous")});
        // Going back is confirmed by its log line, as `skips` is used for going forward.
        QVERIFY(logs.waitFor("切换到上一首歌曲", 20'000));

        m_local->seeks.clear();
        playerctl({QStringLiteral("position"), QStringLiteral("30")});
        QTRY_COMPARE_WITH_TIMEOUT(m_local->seeks, QList<std::chrono::milliseconds>{30'000ms}, 20'000);
        // Relative: 12 s now, 5 s back.
        playerctl({QStringLiteral("position"), QStringLiteral("5-")});
        QTRY_COMPARE_WITH_TIMEOUT(m_local->seeks.size(), 2, 20'000);
        QCOMPARE(m_local->seeks.last(), 7'000ms);
        // Still 12 s although the last seek asked for 7 s: the fake records seeks without moving,
        // and the desktop reads the backend's position.
        QCOMPARE(playerctl({QStringLiteral("position")}), QStringLiteral("12.000000"));
    }

    // The queue has moved on to the next song and not told the desktop yet (it reads the song's
    // row first): a position for the track the desktop shows still reaches the player, which
    // hands it to the song on its way; a track it was never shown is stale.
    void aPositionForTheTrackShownHoldsWhileTheQueueMovesOn()
    {
        setQueue(PlayMode::all, 1);
        m_local->seeks.clear();
        // Changed without posting an event, so the queue stands at "c" while the desktop still
        // shows "b".
        m_queue->held->currentIndex = 2;
        // A failed QCOMPARE returns from the test early; the guard restores the index in that case
        // too.
        const auto restore = qScopeGuard([this] { m_queue->held->currentIndex = 1; });
        QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}), QStringLiteral("Second"));
        playerctl({QStringLiteral("position"), QStringLiteral("30")});
        QTRY_COMPARE_WITH_TIMEOUT(m_local->seeks, QList<std::chrono::milliseconds>{30'000ms}, 20'000);
        // "c" is the queue's current song by now, but the desktop has not been shown it, so this
        // 40 s must not be added to the seeks.
        setPositionOverBus(mprisTrackId(QStringLiteral("c")), 40'000'000);
        QCOMPARE(m_local->seeks, QList<std::chrono::milliseconds>{30'000ms});
    }

    // The desktop's volume reaches the setting; one that is no number is refused, for stored it
    // would come back as no volume at all.
    void aVolumeThatIsNoNumberIsRefused()
    {
        // A start value different from the ones sent below, so that 0.25 can only have come over
        // the bus.
        GlobalSettings::instance().player.volume = 0.4;
        setVolumeOverBus(0.25);
        QCOMPARE(GlobalSettings::instance().player.volume, 0.25);
        test::LogCapture logs;
        for (const double wrong : {std::nan(""), std::numeric_limits<double>::infinity()}) {
            setVolumeOverBus(wrong);
            QCOMPARE(GlobalSettings::instance().player.volume, 0.25);
        }
        QVERIFY(logs.waitFor("拒绝无效音量", 5'000));
        // A finite number out of range is not refused but clamped: 7.0 is stored as 1.0.
        setVolumeOverBus(7.0);
        QCOMPARE(GlobalSettings::instance().player.volume, 1.0);
    }

    // A drag on the desktop's volume slider sends a change at every step: each reaches the
    // player, and the log gets one line with where the drag ended, once it has settled.
    void aVolumeDragIsLoggedOnceItSettles()
    {
        const QString logged = QStringLiteral("音量调整为：");
        test::LogCapture logs;
        for (int step = 1; step <= 30; ++step) {
            // Thirty steps from 1/60 up to 30/60, so the drag ends at 0.5, the value the single
            // log line must carry.
            setVolumeOverBus(step / 60.0);
            QCOMPARE(GlobalSettings::instance().player.volume, step / 60.0);
        }
        QCOMPARE(logs.count(logged, true), 0);
        // Manual timers do not run out by themselves, so the delay stays pending, and the log
        // silent, until fire() is called.
        QVERIFY(m_volumeTimers.running());
        QCOMPARE(m_volumeTimers.started.back()->interval, SettledVolumeLog::kSettle);
        m_volumeTimers.fire();
        QCOMPARE(logs.count(logged, true), 1);
        QVERIFY(logs.contains(logged + QString::number(0.5)));
        QVERIFY(!m_volumeTimers.running());
        // a later change is logged on its own
        setVolumeOverBus(0.75);
        QVERIFY(m_volumeTimers.fire());
        QCOMPARE(logs.count(logged, true), 2);
        QVERIFY(logs.contains(logged + QString::number(0.75)));
    }

    void openUriIsNotOffered()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                           QString::fromLatin1(MprisService::kObjectPath),
                                                           QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                           QStringLiteral("OpenUri"));
        call << QStringLiteral("file:///etc/passwd");
        // The connection is opened here rather than through callFromOwnConnection because that
        // helper discards the reply, and the error in the reply is what this test checks.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("caller"));
        QDBusPendingCall pending = other.asyncCall(call, 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 25'000);
        QVERIFY(pending.isError());
        QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
    }

    void aSecondInstanceDoesNotTakeTheName()
    {
        QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        QVERIFY(second.isConnected());
        {
            // The inner scope destroys the second service before the checks below, so they also
            // cover its teardown: neither its failed registration nor its destruction may take the
            // name from the first.
            MprisService other(*m_bridge, second);
            QVERIFY(!other.registerOnBus());
        }
        // The owner is compared by the unique bus address of this process's session connection,
        // which shows that the first service still holds the name.
        QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner(QString::fromLatin1(MprisService::kServiceName)).value(),
                 QDBusConnection::sessionBus().baseService());
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
        QCOMPARE(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    }
};

QTEST_MAIN(TestMprisService)
#include "tst_mpris_service.moc"
