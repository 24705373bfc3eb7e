// The DLNA back-end over a fake control point: devices, the counted position, the end of a song.

#include "fake_dlna_client.h"
#include "player/dlna/dlna_player.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/player_fakes.h"
#include "player/player_service.h"

#include <QtTest>

#include <clocale>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

DlnaRenderer renderer(const QString& udn, const QString& name)
{
    DlnaRenderer r;
    r.udn = udn;
    r.name = name;
    r.location = QUrl(QStringLiteral("http://127.0.0.1:1/desc.xml"));
    r.avTransportControl = QUrl(QStringLiteral("http://127.0.0.1:1/ctl"));
    return r;
}

// The service owns the queue controller and both back-ends. The raw pointers `queue` and `dlna`
// only let a test reach into them, and stay usable as long as the service keeps those objects.
struct Fixture {
    ManualClock clock;
    test::ManualTimers timers;
    std::shared_ptr<test::FakeSettings> settings = std::make_shared<test::FakeSettings>();
    PlayerService service{clock, timers.factory()};
    test::FakeQueueControl* queue = nullptr;
    test::FakeDlnaClient client;
    DlnaPlayer* dlna = nullptr;
    QList<PlayerEvent> events;

    Fixture()
    {
        auto controller = std::make_unique<test::FakeQueueControl>();
        // The pointer is read before the move, since the unique_ptr is empty afterwards. Both
        // back-ends below take `*queue`, so the controller has to exist before either is built.
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(settings);
        service.addPlayer(PlayerType::local,
                          std::make_unique<test::OutputFakeBackend>(*queue, *settings, QList<OutputDevice>{localOutputDevice()}));
        DlnaPlayer::Options options;
        // mpv's null audio output needs no sound device, so the engine can run on a machine
        // without one.
        options.engine.extra = {{"ao", "null"}};
        options.streamUrl = [](const QueueItem& item) { return QStringLiteral("http://127.0.0.1:9/") + item.id; };
        options.castUrl = [](const QueueItem& item, const DlnaRenderer&) -> QCoro::Task<QString> {
            co_return QStringLiteral("http://gateway/") + item.id;
        };
        // Timers and clock are the manual ones, so the tests make the counting ticks and polls
        // themselves and can check exact positions.
        options.timers = timers.factory();
        options.clock = &clock;
        auto player = std::make_unique<DlnaPlayer>(*queue, *settings, client, options);
        dlna = player.get();
        QObject::connect(dlna, &PlayerBackend::playerEvent, dlna, [this](const PlayerEvent& e) { events << e; });
        service.addPlayer(PlayerType::dlna, std::move(player));
        service.installControllerItemForwarder();
        service.setReady();
    }

    // Both songs get the same length and index 0 makes "a" the current one. The second song gives
    // the queue somewhere to go when the first ends.
    void setQueue(std::chrono::seconds duration = 180s)
    {
        QueueItem a = test::song(QStringLiteral("a"));
        a.duration = duration;
        QueueItem b = test::song(QStringLiteral("b"));
        b.duration = duration;
        queue->held = PlayQueue({a, b}, 0, QStringLiteral("q"), PlayMode::all, {});
    }
    int positionEvents() const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [](const PlayerEvent& e) { return e.type == PlayerEventType::position; }));
    }
};

} // namespace

class TestDlnaPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // libmpv needs LC_NUMERIC to be "C", and on Unix the Qt application object, made before
        // this runs, sets the locale from the environment. Without this line the engine could fail
        // to start under a locale with a decimal comma.
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(loadLibmpv(&error), qPrintable(error));
    }

    void theLocalEntryStaysFirstAndRenderersFollow()
    {
        Fixture f;
        QCOMPARE(f.service.mergedPlayableDevices().size(), 1);
        QCOMPARE(f.service.mergedPlayableDevices()[0].id, QStringLiteral("local"));
        QCOMPARE(f.service.mergedPlayableDevices()[0].state, ConnectingState::disconnected);
        QList<QList<OutputDevice>> devices;
        QObject::connect(&f.service, &PlayerService::playableDevicesChanged, &f.service,
                         [&](const QList<OutputDevice>& d) { devices << d; });
        // Two renderers found together must give one signal carrying the whole merged list: the
        // local entry plus two, so three devices.
        f.client.setFound({renderer("uuid:r1", "Living room"), renderer("uuid:r2", "Kitchen")});
        QCOMPARE(devices.size(), 1);
        const QList<OutputDevice> list = devices[0];
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].id, QStringLiteral("local"));
        QCOMPARE(list[1].type, PlayerType::dlna);
        QCOMPARE(list[1].name, QStringLiteral("Living room"));
        QCOMPARE(f.service.mergedPlayableDevices()[2].id, QStringLiteral("uuid:r2"));
        // The renderer is listed, never made the active back-end.
        QCOMPARE(f.service.currentPlayerType(), PlayerType::local);
        f.client.setFound({});
        QCOMPARE(f.service.mergedPlayableDevices().size(), 1);
    }

    void theEngineIsSilentAndRepeatsItsFile()
    {
        Fixture f;
        QCOMPARE(f.dlna->engine().volume(), 0.0);
        // Both spellings stand for repeating the file without end, and either is accepted.
        QVERIFY(QStringList({"inf", "yes"}).contains(f.dlna->engine().propertyString("loop-file")));
        QCOMPARE(f.dlna->engine().propertyString("loop-playlist"), QStringLiteral("no"));
    }

    void positionIsCountedAndCorrectedAndTheEndMovesOnOnce()
    {
        Fixture f;
        f.setQueue(180s);
        f.client.rendererPosition = 170'000ms;
        f.client.setState(DlnaCastState::playing);   // polls once
        QCOMPARE(f.dlna->position(), 170'000ms);
        QCOMPARE(f.dlna->duration(), 180'000ms);
        QVERIFY(f.dlna->isPlaying());
        // Five ticks move the position from 170,000 to 171,000 ms, so each tick counts 200 ms.
        for (int i = 0; i < 5; ++i)
            f.dlna->updateProgressCounting();
        QCOMPARE(f.dlna->position(), 171'000ms);
        // The 2 s poll sets the renderer's own position.
        f.client.rendererPosition = 178'000ms;
        QCoro::waitFor(f.dlna->updateProgressPolling());
        QCOMPARE(f.dlna->position(), 178'000ms);
        // With 2 s left, the tenth tick of 200 ms reaches the end at 180.0 s. The ticks after it
        // must not skip again, as the manual clock has not moved.
        for (int i = 0; i < 14; ++i)   // 180.8 s: four ticks at or past the end
            f.dlna->updateProgressCounting();
        QCOMPARE(f.queue->skips, 1);
        // Once 1,100 ms have passed on the clock, another tick past the end skips again. The guard
        // against double skips is a matter of time, not a flag that stays set.
        f.clock.advanceMs(1100);
        f.dlna->updateProgressCounting();
        QCOMPARE(f.queue->skips, 2);
    }

    void aPollWithinTheSameSecondChangesNothing()
    {
        Fixture f;
        f.setQueue();
        f.client.rendererPosition = 5'300ms;
        f.client.setState(DlnaCastState::playing);
        const int before = f.positionEvents();
        // 5,300 and 5,900 ms lie in the same whole second, so the poll must neither move the
        // position nor emit an event.
        f.client.rendererPosition = 5'900ms;
        QCoro::waitFor(f.dlna->updateProgressPolling());
        QCOMPARE(f.positionEvents(), before);
        QCOMPARE(f.dlna->position(), 5'300ms);
    }

    void playCastsOnceAndResumesWithoutRecasting()
    {
        Fixture f;
        f.setQueue();
        f.client.setFound({renderer("uuid:r1", "Living room")});
        f.client.connectRenderer(QStringLiteral("uuid:r1"));
        QCoro::waitFor(f.dlna->play());
        QCOMPARE(f.client.calls, QStringList{"cast http://gateway/a"});
        // The first play leaves an alignment of the engine pending. The second play therefore
        // sends play, pause, play, with no new cast among the calls.
        QVERIFY(f.dlna->alignEnginePending());
        f.client.calls.clear();
        QCoro::waitFor(f.dlna->play());
        QCOMPARE(f.client.calls, (QStringList{"play", "pause", "play"}));
    }

    void seekMovesOnlyTheRenderer()
    {
        Fixture f;
        f.setQueue();
        // The seek is passed on in milliseconds and is the sole call the client receives.
        QCoro::waitFor(f.dlna->seek(42'000ms));
        QCOMPARE(f.client.calls, QStringList{"seek 42000"});
    }

    void aNewItemWhileNotPlayingChangesNothing()
    {
        Fixture f;
        f.setQueue();
        f.client.setFound({renderer("uuid:r1", "Living room")});
        f.client.connectRenderer(QStringLiteral("uuid:r1"));
        // The queue moves to "b" and announces it while no playing state was ever set, so no cast
        // may follow.
        f.queue->held->currentIndex = 1;
        f.queue->post(PlayerEvent::ofAudioInfo(f.queue->currentItem()));
        // One turn of the event loop lets a reaction that was posted run, so the empty call list
        // means more than that nothing has happened yet.
        QTest::qWait(0);
        QVERIFY(f.client.calls.isEmpty());
    }
};

QTEST_MAIN(TestDlnaPlayer)
#include "tst_dlna_player.moc"
