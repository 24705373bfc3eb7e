#pragma once

#include "base/event_bus.h"
#include "player/mpv/audio_device.h"
#include "player/playback_settings.h"
#include "player/player_event.h"
#include "player/queue_control.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

namespace velorin {

// The operations every playback back-end offers (libmpv on this computer, DLNA renderers).
// A back-end publishes its events on `playerEvent`: position, playing, duration, trackCompleted
// and playableDevices; the player service decides which of them reach the program.
class PlayerBackend : public QObject {
    Q_OBJECT
public:
    // Applies the effective volume on every VolumeChangedEvent.
    PlayerBackend(QueueControl& controller, const PlaybackSettings& settings, bool allowMixing = false,
                  QObject* parent = nullptr);

    // Starts or resumes the current queue item; completes when done.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> togglePlayPause() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    // Makes the output silent before the queue moves to another song.
    virtual QCoro::Task<> fadeOut(bool fadeWhenPlaying) = 0;
    virtual QCoro::Task<> stop() = 0;
    // Brings the back-end in line with the queue's current item.
    virtual QCoro::Task<> syncToQueue() = 0;
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;   // 0 to 1
    virtual void setAudioDevice(const AudioDevice& device) = 0;
    virtual QList<OutputDevice> playableDevices() const = 0;
    virtual std::chrono::milliseconds position() const = 0;
    virtual std::chrono::milliseconds duration() const = 0;
    virtual bool isPlaying() const = 0;

    // The player volume with the current item's replay gain.
    double effectiveVolume() const;

    QueueControl& controller() const { return m_controller; }
    const PlaybackSettings& settings() const { return m_settings; }
    bool allowMixing() const { return m_allowMixing; }

signals:
    void playerEvent(const PlayerEvent& event);

protected:
    void post(const PlayerEvent& event) { emit playerEvent(event); }
    // A changed volume setting: sets the effective volume at once.
    virtual void applyVolumeSetting() { setVolume(effectiveVolume()); }

private:
    QueueControl& m_controller;
    const PlaybackSettings& m_settings;
    bool m_allowMixing;
    Subscription m_volumeChanged;
};

} // namespace velorin
