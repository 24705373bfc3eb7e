/*
 * Runs a DesktopLyricSync against fakes, so a test decides what plays, where the window is and
 * when time passes. Calls to lifecycle() travel over the event bus, while setPlaying() and line()
 * go through the player's side; what the sync does in answer is read from the overlay's record.
 * The overlay's type is a template parameter, so other overlays can be put under the same fixture.
 */
#pragma once

#include "base/app_events.h"
#include "base/event_bus.h"
#include "lyrics/desktop_lyric/desktop_lyric_sync.h"
#include "player/player_fakes.h"
#include "player/player_service.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velorin::test {

// An overlay that records what it is asked.
class FakeOverlay : public OverlayWindow {
public:
    bool checkPermission() override { return permitted; }
    void show(const QString& title) override
    {
        shown = true;
        titles << title;
    }
    void close() override
    {
        shown = false;
        ++closes;
    }
    void send(const QByteArray& message) override { sent << QJsonDocument::fromJson(message).object(); }
    // The overlay goes away by itself; `ran`: it had come up first.
    void die(bool ran)
    {
        // Cleared before ended() is called, so that whoever is told already finds the overlay
        // gone.
        shown = false;
        ended(ran);
    }

    bool permitted = true;
    bool shown = false;
    int closes = 0;
    QStringList titles;
    QList<QJsonObject> sent;
};

// The main program's side over a fake overlay, a fake back-end and timers the test runs.
template <class Overlay>
struct SyncFixture {
    // The order of the members matters: the service is built from the clock and the timers above
    // it, and the sync, declared last, is destroyed first.
    ManualClock clock;
    test::ManualTimers playerTimers;
    test::ManualTimers timers;
    PlayerService service{clock, playerTimers.factory()};
    test::FakeQueueControl* queue = nullptr;
    test::OutputFakeBackend* local = nullptr;
    std::shared_ptr<test::FakeSettings> playback = std::make_shared<test::FakeSettings>();
    PlayerSettings settings;
    EventBus bus;
    Overlay overlay;
    std::unique_ptr<DesktopLyricSync> sync;

    template <class... Args>
    explicit SyncFixture(Args&&... args) : overlay(std::forward<Args>(args)...)
    {
        settings.enableDesktopLyric = true;
        auto controller = std::make_unique<test::FakeQueueControl>();
        // The plain pointer is taken before ownership moves to the service; tests use it to change
        // the queue.
        queue = controller.get();
        service.setQueueController(std::move(controller));
        service.setSettings(playback);
        auto backend = std::make_unique<test::OutputFakeBackend>(*queue, *playback);
        local = backend.get();
        service.addPlayer(PlayerType::local, std::move(backend));
        service.setReady();
        QueueItem item = test::song("s1");
        item.title = QStringLiteral("Moon");
        item.artist = QStringLiteral("Ann");
        queue->held = PlayQueue({item}, 0, QStringLiteral("q"), PlayMode::all, {});
        DesktopLyricEnvironment env;
        // Reads the member at each call, so a test can change settings after construction.
        env.playerSettings = [this] { return settings; };
        env.chinese = [] { return true; };
        env.timers = timers.factory();
        sync = std::make_unique<DesktopLyricSync>(service, overlay, bus, env);
    }

    void lifecycle(const char* state)
    {
        bus.fire(AppLifecycleEvent{QString::fromLatin1(state)});
        bus.drain();
    }
    void setPlaying(bool on)
    {
        // Set before the event, so a listener that asks the back-end sees the new state.
        local->playing = on;
        local->emitEvent(PlayerEvent::ofPlaying(on));
    }
    void line(int index, const QString& text, const QString& next, const QString& translation = {})
    {
        CurrentLyricLine l;
        l.index = index;
        l.songId = QStringLiteral("s1");
        l.text = text;
        l.next = next;
        l.translation = translation;
        service.post(PlayerEvent::ofLyricLine(l));
    }
};


} // namespace velorin::test
