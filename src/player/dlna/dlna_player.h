#pragma once

#include "player/dlna/dlna_client.h"
#include "player/mpv/mpv_engine.h"
#include "player/player_backend.h"
#include "player/repeating_timer.h"
#include "player/throttler.h"

#include <functional>
#include <memory>

namespace velorin {

// The back-end that casts the queue's current song to a DLNA renderer. A silent libmpv
// player runs beside it as the song's local clock; the renderer's position is counted on
// locally between polls, and the end of the song moves the queue on.
class DlnaPlayer : public PlayerBackend {
    Q_OBJECT
public:
    struct Options {
        MpvEngine::Options engine;   // title and loop options are set by the player
        // The URL the renderer is given for an item; none: the item's stream URL.
        std::function<QCoro::Task<QString>(const QueueItem&, const DlnaRenderer&)> castUrl;
        // The item's plain stream URL for the silent engine; none: the current server's.
        std::function<QString(const QueueItem&)> streamUrl;
        RepeatingTimerFactory timers;
        const Clock* clock = nullptr;
    };

    DlnaPlayer(QueueControl& controller, const PlaybackSettings& settings, DlnaClient& client, Options options,
               QObject* parent = nullptr);
    ~DlnaPlayer() override;

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> fadeOut(bool fadeWhenPlaying) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> syncToQueue() override;
    void setRate(double) override {}
    void setVolume(double) override {}   // the renderer's own volume is left alone
    void setAudioDevice(const AudioDevice&) override {}
    QList<OutputDevice> playableDevices() const override;
    std::chrono::milliseconds position() const override { return m_progress.position; }
    std::chrono::milliseconds duration() const override { return m_progress.duration; }
    bool isPlaying() const override { return m_castState == DlnaCastState::playing; }

    DlnaClient& client() const { return m_client; }
    MpvEngine& engine() { return *m_engine; }
    const PlaybackProgress& progress() const { return m_progress; }
    bool alignEnginePending() const { return m_alignEnginePending; }

    // The two periodic steps (public for tests that drive them).
    QCoro::Task<> updateProgressPolling();
    void updateProgressCounting();

private:
    void onItemChanged(const std::optional<QueueItem>& item);
    QCoro::Task<> followItem(QueueItem item);

    DlnaClient& m_client;
    Options m_options;
    std::unique_ptr<MpvEngine> m_engine;
    DlnaCastState m_castState = DlnaCastState::noAudio;
    bool m_alignEnginePending = false;
    QList<DlnaRenderer> m_renderers;
    std::optional<QString> m_castItemId;
    Throttler m_completionThrottle;
    PlaybackProgress m_progress;
    std::unique_ptr<RepeatingTimer> m_pollTimer;
    std::unique_ptr<RepeatingTimer> m_countTimer;
};

// The renderers as output devices, keyed by their UDN.
QList<OutputDevice> matchOutputDevices(const QList<DlnaRenderer>& renderers);

} // namespace velorin
