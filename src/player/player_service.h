#pragma once

#include "base/clock.h"
#include "model/enums.h"
#include "player/player_backend.h"
#include "player/player_event.h"
#include "player/queue_control.h"
#include "player/repeating_timer.h"
#include "player/sleep_timer.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velorin {

class PlaybackSettings;

// The holder of playback: the queue controller, the back-ends by type, and the broadcast
// stream that the rest of the program follows. Signals are delivered synchronously; a listener
// connected later hears nothing of earlier events.
class PlayerService : public QObject {
    Q_OBJECT
public:
    explicit PlayerService(const Clock& clock = Clock::system(), RepeatingTimerFactory timers = qtRepeatingTimers(),
                           QObject* parent = nullptr);
    ~PlayerService() override;

    // The process-wide service, created on first use.
    static PlayerService& instance();

    // The start-up step hands over the controller and the settings before any back-end exists.
    void setQueueController(std::unique_ptr<QueueControl> controller);
    QueueControl* queueController() const { return m_controller.get(); }
    void setSettings(std::shared_ptr<const PlaybackSettings> settings);
    const PlaybackSettings* settings() const { return m_settings.get(); }

    // Registers a back-end (owned by the service) and subscribes its forwarding.
    void addPlayer(PlayerType type, std::unique_ptr<PlayerBackend> backend);
    // Forwards the controller's current item onto the stream as audioInfo events, and carries
    // out a sleep-timer stop that waits for the next song.
    void installControllerItemForwarder();
    void setReady() { m_ready = true; }
    bool ready() const { return m_ready; }

    PlayerType currentPlayerType() const { return m_currentPlayerType; }
    // None until ready. Throws std::invalid_argument for a type no back-end is registered under.
    PlayerBackend* activePlayer(std::optional<PlayerType> type = std::nullopt) const;
    // Every back-end's outputs, in registration order (the local entry first).
    QList<OutputDevice> mergedPlayableDevices() const;

    // Emits the event on playerEvent and on the derived signal of its type.
    void post(const PlayerEvent& event);

    SleepTimer& sleepTimer();
    void stopBySleepTimer();

    // Hooks of the neighbouring steps: the debounced queue save, and the lyric-line update that
    // follows each forwarded position.
    void setSaveQueueSoon(std::function<void()> hook) { m_saveQueueSoon = std::move(hook); }
    void setLyricLineUpdater(std::function<void(const PlaybackProgress&)> hook) { m_lyricLineUpdater = std::move(hook); }

signals:
    void playerEvent(const PlayerEvent& event);
    void progressChanged(const PlaybackProgress& progress);
    void currentItemChanged(const std::optional<QueueItem>& item);
    void durationChanged(std::chrono::milliseconds duration);
    void playingChanged(bool playing);
    void trackCompleted(bool completed);
    void playableDevicesChanged(const QList<OutputDevice>& devices);
    void lyricLineChanged(const std::optional<CurrentLyricLine>& line);

private:
    void forward(PlayerType type, const PlayerEvent& event);

    const Clock& m_clock;
    RepeatingTimerFactory m_timers;
    std::unique_ptr<QueueControl> m_controller;
    std::shared_ptr<const PlaybackSettings> m_settings;
    QList<std::pair<PlayerType, PlayerBackend*>> m_players;
    std::vector<std::unique_ptr<PlayerBackend>> m_ownedPlayers;
    bool m_ready = false;
    PlayerType m_currentPlayerType = PlayerType::local;
    std::unique_ptr<SleepTimer> m_sleepTimer;
    std::function<void()> m_saveQueueSoon;
    std::function<void(const PlaybackProgress&)> m_lyricLineUpdater;
    QMetaObject::Connection m_itemForwarder;
};

} // namespace velorin
