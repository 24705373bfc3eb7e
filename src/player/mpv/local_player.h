#pragma once

#include "base/steady_clock.h"
#include "player/mpv/audio_proxy_control.h"
#include "player/mpv/audio_session.h"
#include "player/mpv/mpv_engine.h"
#include "player/player_backend.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velorin {

// The entry the local back-end offers in the output-device list: id "local", not connected,
// named "本机" under a Chinese locale and "Current Device" otherwise.
OutputDevice localOutputDevice();

// What the window says when no audio output can be opened and playback stops.
QString noAudioOutputText();

// Plays the queue's current item through one libmpv instance, one media item at a time.
// It follows the queue controller, fades around starts and pauses, moves to the next song
// at the end of a track and restarts the caching proxy when a fresh start is refused.
class LocalPlayer : public PlayerBackend {
    Q_OBJECT
public:
    struct Options {
        MpvEngine::Options engine;
        bool allowMixing = false;      // allowPlayWithOtherApps of the personalization settings
        AudioSession* session = nullptr; // none: the desktop session (focus always granted)
        // The error toast a song that cannot be played shows; none: it is only logged.
        std::function<void(const QString&)> showErrorToast;
        // Whether the server of a song that failed to load still answers. When it does not, the
        // player stops on that song with one message instead of failing through the queue.
        // None: every failure counts as the song's own.
        std::function<QCoro::Task<bool>(const QueueItem&)> serverReachable;
        // The time a fade-out follows; none: the system's steady clock.
        const SteadyClock* fadeClock = nullptr;
        // How long after a start a refused connection restarts the proxy.
        std::chrono::milliseconds restartWindow{1000};
    };

    LocalPlayer(QueueControl& controller, const PlaybackSettings& settings, AudioProxyControl& proxy,
                Options options, QObject* parent = nullptr);
    ~LocalPlayer() override;

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> togglePlayPause() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    // The queue leaves the song: a seek asked from now until the next song is open is that song's.
    QCoro::Task<> fadeOut(bool fadeWhenPlaying) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> syncToQueue() override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void setAudioDevice(const AudioDevice& device) override;
    QList<OutputDevice> playableDevices() const override;
    std::chrono::milliseconds position() const override;
    std::chrono::milliseconds duration() const override;
    bool isPlaying() const override;

    // Restarts the caching proxy (stops a running one first).
    QCoro::Task<> startAudioProxy();

    // min(remaining, 350) integer-divided by volume × 100, in milliseconds; zero at volume 0.
    static std::chrono::milliseconds fadeStep(qint64 remainingMs, double volume);

    MpvEngine& engine() { return *m_engine; }
    std::optional<std::chrono::milliseconds> pendingSeek() const { return m_pendingSeek; }
    bool playRequested() const { return m_playRequested; }

protected:
    void applyVolumeSetting() override;

private:
    struct Fade {
        bool done = false;
        bool rising = false;
    };

    struct FadePlan {
        double target;
        std::chrono::milliseconds step;
    };

    QCoro::Task<> startUp();
    // Cancels a running fade, lets it settle for 100 ms and plans a fade to the effective volume.
    QCoro::Task<std::optional<FadePlan>> settleFade();
    QCoro::Task<> playSteps();
    QCoro::Task<> fadeIn(double target, std::chrono::milliseconds step);
    QCoro::Task<> fadeDown(bool fadeWhenPlaying);
    // The engine holds the current item: a seek asked on its way there moves it now.
    void takeSeekForNextSong();
    QCoro::Task<> onCompleted(bool completed);
    QCoro::Task<> onErrorText(QString text);
    QCoro::Task<> onPlaybackFailed(QString reason);
    // Stops on the current song after its server was found gone or no output could be opened.
    void stopOnFailedSong(bool wasPlaying, std::chrono::milliseconds duration);
    void onOutputFailed(const QString& reason);
    QCoro::Task<> prepareCurrent();
    // libmpv holds a song, and not this one.
    bool holdsOtherSong(const QueueItem& item) const;
    QCoro::Task<> onQueueChanged(QList<QueueItem> items);
    void onBuffering(bool buffering);
    void cancelFade();
    std::shared_ptr<Fade> beginFade();
    bool fadeLive(const std::shared_ptr<Fade>& fade) const;
    std::chrono::milliseconds currentFadeStep(double target) const;
    bool requestAudioFocus(bool requested);

    AudioProxyControl& m_proxy;
    std::unique_ptr<MpvEngine> m_engine;
    std::unique_ptr<AudioSession> m_ownSession;
    AudioSession* m_session;
    std::function<void(const QString&)> m_showErrorToast;
    std::function<QCoro::Task<bool>(const QueueItem&)> m_serverReachable;
    const SteadyClock& m_fadeClock;
    const std::chrono::milliseconds m_restartWindow;
    std::optional<std::chrono::milliseconds> m_pendingSeek;
    // From the queue's fade-out until the next song is open, seeks wait for that song.
    bool m_leavingSong = false;
    std::optional<std::chrono::milliseconds> m_seekForNextSong;
    bool m_sawBuffering = false;
    std::optional<QString> m_startedItemId;
    QTimer m_syncSoon;
    std::shared_ptr<Fade> m_fade;
    bool m_autoPlay = false;
    bool m_reopenPending = false;
    // The song opened without a play request that could not be read: a play opens it again
    // instead of un-pausing an engine with nothing in it.
    std::optional<QString> m_unreadItemId;
    // That second open is under way: failing again, it stops rather than moving on.
    std::optional<QString> m_reopeningItemId;
    // That second open failed while the play was still starting: the play goes no further.
    bool m_reopenStopped = false;
    bool m_playRequested = false;
    quint64 m_playSerial = 0;
    double m_buffered = 0.0;
    double m_duration = 0.0;
};

} // namespace velorin
