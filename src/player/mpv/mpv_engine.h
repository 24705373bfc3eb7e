#pragma once

#include "player/mpv/audio_device.h"
#include "player/mpv/media_item.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

struct mpv_handle;
struct mpv_event;

namespace velorin {

// One libmpv player instance. libmpv runs its own threads; its wakeup callback only queues
// a call onto this object's thread, which drains the events and turns them into signals, so
// every signal arrives on the UI thread. All methods are called from that thread.
class MpvEngine : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("Velorin");
        // Set after the fixed configuration, before mpv_initialize; tests pass {"ao", "null"}.
        QList<QPair<QByteArray, QByteArray>> extra;
    };

    explicit MpvEngine(const Options& options, QObject* parent = nullptr);
    ~MpvEngine() override;

    // Reads any property as libmpv prints it; empty when it has none.
    QString propertyString(const char* name) const;

    // Stops, loads the item with "append" and selects playlist position 0; it starts paused
    // unless `play`. Its headers reach libmpv through the on_load hook.
    void open(const MediaItem& item, bool play);
    void play();
    void pause();
    void stop();
    // Absolute; while the opened item is still loading it runs once the load is done.
    void seek(double seconds);
    // libmpv's 0 to 100 scale.
    void setVolume(double percent);
    // Throws std::invalid_argument("Must be greater than 0.0") for rate <= 0.
    void setRate(double rate);
    void setAudioDevice(const QString& name);

    // Live values, read from libmpv at the call.
    double position() const;
    double duration() const;
    bool isPlaying() const;
    double volume() const;
    double rate() const;
    int playlistCount() const;
    // The first entry of libmpv's playlist with the extras it was opened with.
    std::optional<MediaItem> firstItem() const;

    // Values as last reported by libmpv.
    bool buffering() const { return m_buffering; }
    QList<AudioDevice> audioDevices() const { return m_devices; }
    AudioDevice audioDevice() const { return m_device; }

signals:
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void bufferedChanged(double seconds);
    void completedChanged(bool completed);
    void volumeChanged(double percent);
    void rateChanged(double rate);
    void audioDevicesChanged(const QList<AudioDevice>& devices);
    void audioDeviceChanged(const AudioDevice& device);
    // A libmpv log message at level "error" or worse, unmasked: it may name the URL.
    void errorText(const QString& text);
    void fileLoaded();
    // The current file ended because it could not be played (not found, not a format libmpv
    // knows, a broken stream); `reason` is libmpv's text for the error.
    void playbackFailed(const QString& reason);
    // The current file ended because no audio output could be opened (no sound server, no
    // device): every other file would end the same way.
    void outputFailed(const QString& reason);

private:
    static void onWakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void handleProperty(const mpv_event& event);
    void handleHook(const mpv_event& event);
    void setLoading(bool loading);
    void setBufferingFrom(bool loading, bool pausedForCache);
    void command(std::initializer_list<const char*> args);

    mpv_handle* m_handle = nullptr;
    std::atomic<bool> m_wakePending{false};
    std::optional<MediaItem> m_loaded;
    int64_t m_entryId = -1;          // libmpv's playlist id of the entry last opened
    bool m_awaitingLoad = false;     // opened, not yet loaded: seeks wait for the load
    std::optional<double> m_seekAfterLoad;
    bool m_loading = false;
    bool m_pausedForCache = false;
    bool m_buffering = false;
    QList<AudioDevice> m_devices;
    AudioDevice m_device;
};

} // namespace velorin
