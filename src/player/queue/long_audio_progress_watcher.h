#pragma once

#include "player/player_event.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

class PlayerService;

// Brings a long song back to where it was left: when such a song becomes current it reads the
// kept progress, and seeks there at the first duration report unless playback is already past
// 10 s. Every 30 s of playback it asks for a queue save.
class LongAudioProgressWatcher : public QObject {
    Q_OBJECT
public:
    // `saveSoon` defaults to the settings holder's savePlayQueueSoon.
    explicit LongAudioProgressWatcher(PlayerService& service, std::function<void()> saveSoon = {},
                                      QObject* parent = nullptr);

    const std::optional<QString>& songId() const { return m_songId; }
    std::optional<qint64> pendingProgress() const { return m_pendingProgress; }

private:
    void onItem(const std::optional<QueueItem>& item);
    QCoro::Task<> readProgress(QString id, qint64 durationSeconds);
    void onDuration();
    void onProgress(const PlaybackProgress& progress);

    PlayerService& m_service;
    std::function<void()> m_saveSoon;
    std::optional<QString> m_songId;
    std::optional<qint64> m_pendingProgress;   // whole seconds
};

} // namespace velorin
