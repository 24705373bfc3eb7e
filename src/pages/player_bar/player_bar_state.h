#pragma once

#include "base/event_bus.h"
#include "player/player_event.h"
#include "player/queue_item.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velorin {

class PlayerService;
class PlayQueueController;
class PlayerBackend;

// What the player bar and the now-playing page show of playback, and the commands they give.
// It follows the player's streams; while playing, the position is passed on only when its
// whole second changes (or it jumps), so views redraw at the time line's rate and not at libmpv's.
class PlayerBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY itemChanged)
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY itemChanged)
    Q_PROPERTY(QString album READ album NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
    Q_PROPERTY(bool starred READ starred NOTIFY itemChanged)
    Q_PROPERTY(bool hasCachedFile READ hasCachedFile NOTIFY itemChanged)
    Q_PROPERTY(QString coverSource READ coverSource NOTIFY itemChanged)
    // The bar's tint from the playing cover's palette; the default tint without one.
    Q_PROPERTY(QColor accent READ accent NOTIFY itemChanged)
    // The lyric view's accent: the playing cover's palette colour, white without one.
    Q_PROPERTY(QColor lyricAccent READ lyricAccent NOTIFY itemChanged)
    Q_PROPERTY(QString albumId READ albumId NOTIFY itemChanged)
    Q_PROPERTY(QString coverArtId READ coverArtId NOTIFY itemChanged)
    Q_PROPERTY(QString serverId READ serverId NOTIFY itemChanged)
    Q_PROPERTY(QString mainLyric READ mainLyric NOTIFY itemChanged)
    Q_PROPERTY(QString translationLyric READ translationLyric NOTIFY itemChanged)
    Q_PROPERTY(bool longAudio READ longAudio NOTIFY itemChanged)
    Q_PROPERTY(bool rewindTen READ rewindTen NOTIFY settingsChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(double bufferedMs READ bufferedMs NOTIFY progressChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY progressChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY progressChanged)
    Q_PROPERTY(QString timeLine READ timeLine NOTIFY timeLineChanged)
    Q_PROPERTY(bool transcoding READ transcoding NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool sleepTimerRunning READ sleepTimerRunning NOTIFY statusChanged)
    Q_PROPERTY(int playMode READ playMode NOTIFY queueChanged)
    Q_PROPERTY(int queueCount READ queueCount NOTIFY queueChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY queueChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY queueChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
    Q_PROPERTY(bool hasLyricLine READ hasLyricLine NOTIFY lyricLineChanged)
    Q_PROPERTY(QString lyricFirst READ lyricFirst NOTIFY lyricLineChanged)
    Q_PROPERTY(QString lyricSecond READ lyricSecond NOTIFY lyricLineChanged)
    Q_PROPERTY(bool lyricFirstEmphasised READ lyricFirstEmphasised NOTIFY lyricLineChanged)
    Q_PROPERTY(QString currentLyricText READ currentLyricText NOTIFY lyricLineChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool songMenuAvailable READ songMenuAvailable CONSTANT)
    Q_PROPERTY(bool switchLyricsAvailable READ switchLyricsAvailable CONSTANT)
public:
    explicit PlayerBarState(QObject* parent = nullptr);
    PlayerBarState(PlayerService& player, EventBus& bus, QObject* parent = nullptr);

    bool hasItem() const { return m_item.has_value(); }
    QString title() const;
    QString artist() const;
    QString album() const;
    QString itemId() const;
    bool starred() const;
    bool hasCachedFile() const;
    QString coverSource() const;
    QColor accent() const;
    QColor lyricAccent() const;
    QString albumId() const { return m_item ? m_item->albumId : QString(); }
    QString coverArtId() const { return m_item ? m_item->coverArtId : QString(); }
    QString serverId() const { return m_item ? m_item->serverId : QString(); }
    QString mainLyric() const;
    QString translationLyric() const;
    bool longAudio() const;
    bool rewindTen() const;
    bool playing() const { return m_playing; }
    double positionMs() const { return double(m_progress.position.count()); }
    double durationMs() const { return double(m_progress.duration.count()); }
    double bufferedMs() const { return double(m_progress.buffered.count()); }
    QString positionText() const;
    QString durationText() const;
    QString timeLine() const;
    bool transcoding() const { return m_transcoding; }
    QString statusText() const;
    bool sleepTimerRunning() const;
    int playMode() const;
    int queueCount() const;
    int currentIndex() const;
    bool hasPrevious() const;
    bool hasNext() const;
    bool hasLyricLine() const { return m_line && m_line->index != -1; }
    QString lyricFirst() const;
    QString lyricSecond() const;
    bool lyricFirstEmphasised() const;
    QString currentLyricText() const;
    double volume() const;
    bool songMenuAvailable() const;
    bool switchLyricsAvailable() const;

    // Transport; without an active player they do nothing.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void seekBack();
    Q_INVOKABLE void seekForward();
    Q_INVOKABLE void seekTo(double positionMs);
    Q_INVOKABLE void changePlayMode();
    // Stores the volume, logs it and announces it; the local player applies it.
    Q_INVOKABLE void setVolume(double volume);
    // The volume pager of the compact layout.
    Q_INVOKABLE void stepVolume(int page);
    // The query of the "songs" route for the playing song's album ("year: " and its year, or
    // "Unknown" for 1970 and before, as subtitle); empty while nothing plays.
    Q_INVOKABLE QVariantMap currentAlbumQuery() const;
    // The text of the stop status, worked out again (the minutes move on between ticks).
    Q_INVOKABLE void refreshStatus();
    // Stars or unstars the playing song on its server; the mark follows when the library
    // announces the change. Without a song it does nothing.
    Q_INVOKABLE void toggleStarred();
    // Opens the playing song's artist page (which refuses while nothing plays).
    Q_INVOKABLE void openArtist();
    // The playing song's menu and its switch-lyrics dialog, in the popup layer.
    Q_INVOKABLE void openSongMenu();
    Q_INVOKABLE void openSwitchLyrics();
    // The full-screen player's file button: the download settings, or the delete-local-files
    // dialog once the playing song has a file.
    Q_INVOKABLE void downloadCurrentSong();
    Q_INVOKABLE void deleteCurrentSong();

    const std::optional<QueueItem>& item() const { return m_item; }
    PlayerService& player() const { return m_player; }

signals:
    void itemChanged();
    void playingChanged();
    void progressChanged();
    void timeLineChanged();
    void statusChanged();
    void queueChanged();
    void lyricLineChanged();
    void volumeChanged();
    void settingsChanged();

private:
    PlayerBackend* activePlayer() const;
    PlayQueueController* controller() const;
    void setProgress(const PlaybackProgress& progress);

    PlayerService& m_player;
    EventBus& m_bus;
    std::optional<QueueItem> m_item;
    PlaybackProgress m_progress;
    bool m_playing = false;
    bool m_transcoding = false;
    std::optional<CurrentLyricLine> m_line;
    QString m_lastTimeLine;
    Subscription m_sleepTick;
    Subscription m_transcodingEvent;
    Subscription m_settings;
    Subscription m_volume;
    Subscription m_libraryChanged;
};

// The query of the "songs" route for a song's album: "year: " and its year, or "Unknown" for
// 1970 and before, as subtitle.
QVariantMap albumPageQuery(const QueueItem& item);

} // namespace velorin
