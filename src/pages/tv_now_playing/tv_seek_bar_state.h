#pragma once

#include "player/player_event.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velorin {

class PlayerService;

// The TV seek bar's state: Left and Right move a preview by 2 s a press without seeking; Select
// or Enter seeks there (and starts a paused player). Leaving the bar, or the end of the song,
// drops the preview.
class TvSeekBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(int pendingSeconds READ pendingSeconds NOTIFY progressChanged)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMs NOTIFY progressChanged)
    // The position the bar shows: the playback position moved by the preview, within the song.
    Q_PROPERTY(double previewMs READ previewMs NOTIFY progressChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
public:
    static constexpr int kStepSeconds = 2;

    explicit TvSeekBarState(QObject* parent = nullptr);
    explicit TvSeekBarState(PlayerService& player, QObject* parent = nullptr);

    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    int pendingSeconds() const { return m_pending; }
    double positionMs() const { return double(m_progress.position.count()); }
    double durationMs() const { return double(m_progress.duration.count()); }
    double bufferedMs() const { return double(m_progress.buffered.count()); }
    double previewMs() const;
    QString previewText() const;
    QString durationText() const;

    // A key-down on the bar; true when the bar takes it.
    Q_INVOKABLE bool keyPressed(int key);
    // A tap or drag: seeks the active player there at once.
    Q_INVOKABLE void seekTo(double positionMs);

signals:
    void focusedChanged();
    void progressChanged();

private:
    void commit();

    PlayerService& m_player;
    PlaybackProgress m_progress;
    bool m_focused = false;
    int m_pending = 0;
};

} // namespace velorin
