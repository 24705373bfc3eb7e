#pragma once

#include "base/event_bus.h"
#include "model/enums.h"
#include "player/player_event.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace velorin {

class PlayerService;
struct PlayerSettings;

enum class MediaAction { skipToPrevious, play, pause, skipToNext, rewind };
enum class MediaRepeatMode { none, one, all };
enum class MediaShuffleMode { none, all };

// One entry of the system controls' button list.
struct MediaControl {
    QString icon;
    QString label;
    MediaAction action = MediaAction::play;
    friend bool operator==(const MediaControl&, const MediaControl&) = default;
};

// The state the media session publishes.
struct MediaPlaybackState {
    bool ready = false;   // idle until the first refresh
    QList<MediaControl> controls;
    QList<int> compactActionIndices;
    bool playing = false;
    std::chrono::milliseconds position{0};
    double speed = 1.0;
    std::optional<int> queueIndex;
    MediaRepeatMode repeatMode = MediaRepeatMode::all;
    MediaShuffleMode shuffleMode = MediaShuffleMode::none;
};

// The published description of the current song.
struct MediaSessionItem {
    QString id;
    QString title;
    QString album;
    QString artist;
    std::chrono::milliseconds duration{0};
    std::optional<QUrl> coverAddress;
    std::optional<QString> coverFile;   // the local cover picture, when one is cached
    bool playable = true;
    QVariantMap extras;   // "itemId", "starred", "current_lyrics"
};

// The program's side of the system media controls: it follows the player, publishes a playback
// state and a media item, sets the window title and carries the commands back to the player.
class MediaSessionBridge : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> setWindowTitle;   // default: the main window's title
        std::function<bool()> chineseTexts;                   // default: the app's text set
        std::function<const PlayerSettings&()> playerSettings;   // default: the global record
    };

    explicit MediaSessionBridge(PlayerService& player, Hooks hooks = {}, QObject* parent = nullptr);

    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> skipToNext();
    QCoro::Task<> skipToPrevious();
    QCoro::Task<> seek(std::chrono::milliseconds position);
    // The active player's rate; the published state follows the player's change.
    void setRate(double rate);
    void setPlayMode(PlayMode mode);

    void refreshPlaybackState();
    QList<MediaControl> mediaControls() const;
    QList<int> compactActionIndices(const QList<MediaControl>& controls) const;
    void updateWindowTitle();

    const MediaPlaybackState& playbackState() const { return m_state; }
    const std::optional<MediaSessionItem>& mediaItem() const { return m_item; }
    PlayMode playMode() const;
    // Live values of the active player.
    bool playing() const;
    std::chrono::milliseconds position() const;
    double speed() const;
    PlayerService& player() const { return m_player; }

    static MediaSessionItem itemFrom(const QueueItem& item);
    // Publishes the item as the current song (the restored song before any change).
    void publishItem(const QueueItem& item) { publish(itemFrom(item)); }

signals:
    void playbackStateChanged();
    void mediaItemChanged();
    void seeked(std::chrono::milliseconds position);

private:
    void publish(std::optional<MediaSessionItem> item);
    void applyLyricRule(const std::optional<CurrentLyricLine>& line);

    PlayerService& m_player;
    Hooks m_hooks;
    MediaPlaybackState m_state;
    std::optional<MediaSessionItem> m_item;
};

// "a - b" when both are non-empty, else the two joined with nothing between.
QString joinTitleArtist(const QString& a, const QString& b);

} // namespace velorin
