#pragma once

#include "player/mpv/audio_proxy_control.h"
#include "player/mpv/local_player.h"
#include "player/playback_settings.h"
#include "player/queue_control.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QList>
#include <QUrl>

#include <functional>

namespace velorin::test {

struct FixedSettings : PlaybackSettings {
    double playerVolume = 1.0;
    double volume() const override { return playerVolume; }
    ReplayGainChoice replayGain() const override { return {}; }
    bool stopWhenSongFinished() const override { return false; }
};

// A queue controller over a plain PlayQueue: the next song is the next position, no loop.
class FakeQueue : public QueueControl {
    Q_OBJECT
public:
    const PlayQueue* queue() const override { return m_hasQueue ? &m_queue : nullptr; }
    QCoro::Task<bool> skipToNext() override;

    void setQueue(PlayQueue queue);
    PlayQueue& mutableQueue() { return m_queue; }
    int skips = 0;

private:
    PlayQueue m_queue;
    bool m_hasQueue = false;
};

// Stands in for the caching proxy: each restart moves to the next port of `ports`; a song
// with a cached file opens as that file, others at "/song/<id>" on the current port.
class FakeProxy : public AudioProxyControl {
public:
    QList<quint16> ports;
    int restarts = 0;
    HttpHeaders headers;

    bool isRunning() const override { return restarts > 0; }
    QCoro::Task<> restart() override;
    MediaItem mediaForItem(const QueueItem& item) override;
    quint16 port() const { return ports.value(qMax(0, restarts - 1)); }
};

// Records every volume the player sets, with the time since the recorder started.
class RecordingPlayer : public LocalPlayer {
    Q_OBJECT
public:
    using LocalPlayer::LocalPlayer;
    struct Volume {
        qint64 atMs;
        double value;
    };
    QList<Volume> volumes;
    QElapsedTimer clock;
    // Called after each recorded volume.
    std::function<void(double)> onVolume;

    void setVolume(double volume) override;
};

// Serves `body` as a seekable file: "Range: bytes=N-" gets a 206 from N.
void serveFile(FakeHttpServer& server, const QByteArray& body, const QByteArray& contentType);

QueueItem songItem(const QString& id, const QString& cachedFile = {});
PlayQueue queueOf(const QList<QueueItem>& songs, int current = 0, qint64 positionMs = 0);
LocalPlayer::Options silentPlayerOptions();

} // namespace velorin::test
