#pragma once

#include "app/covers/playing_cover_controller.h"
#include "app/pictures/app_pictures.h"
#include "app/platform/screen_awake_inhibitor.h"
#include "base/event_bus.h"
#include "pages/now_playing/lyric_lines.h"
#include "pages/now_playing/lyric_offset_adjuster.h"
#include "player/queue_item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace velorin {

class PlayerService;
class FullScreenPlayerFlag;

// The tabbed now-playing page's state: its two tab sets, whether the disc turns, the lyric
// offset adjuster, tab swiping, and the keep-screen-awake request while the lyrics are shown
// full screen. It follows the player's current item and playing flag and the settings.
class NowPlayingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int threeTabIndex READ threeTabIndex WRITE setThreeTabIndex NOTIFY tabsChanged)
    Q_PROPERTY(int twoTabIndex READ twoTabIndex WRITE setTwoTabIndex NOTIFY tabsChanged)
    Q_PROPERTY(bool twoTabMode READ twoTabMode WRITE setTwoTabMode NOTIFY twoTabModeChanged)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex WRITE setActiveTabIndex NOTIFY tabsChanged)
    Q_PROPERTY(int activeTabCount READ activeTabCount NOTIFY twoTabModeChanged)
    Q_PROPERTY(bool lyricsTabShown READ lyricsTabShown NOTIFY tabsChanged)
    Q_PROPERTY(bool tabSwipeEnabled READ tabSwipeEnabled NOTIFY tabSwipeChanged)
    // The disc turns (one turn per 20 s) while true; `discAtRest` puts it back to angle 0.
    Q_PROPERTY(bool discTurning READ discTurning NOTIFY discChanged)
    Q_PROPERTY(bool discAtRest READ discAtRest NOTIFY discChanged)
    Q_PROPERTY(bool squareCover READ squareCover NOTIFY discChanged)
    // The tabbed page puts the disc back to 0 when the square style is chosen; the full-screen
    // player only stops it there, so the disc comes back at its angle with the circle style.
    Q_PROPERTY(bool squareRestsDisc READ squareRestsDisc WRITE setSquareRestsDisc NOTIFY discChanged)
    Q_PROPERTY(QObject* offsetAdjuster READ offsetAdjusterObject CONSTANT)
    // The playing song's lyric lines, kept at the playback position plus the offset.
    Q_PROPERTY(QObject* lyricLines READ lyricLinesObject CONSTANT)
    Q_PROPERTY(bool keepingScreenAwake READ keepingScreenAwake NOTIFY keepAwakeChanged)
    // The tabbed page's keep-awake rule; off where the view keeps its own (the full-screen player).
    Q_PROPERTY(bool screenAwakeRule READ screenAwakeRule WRITE setScreenAwakeRule NOTIFY keepAwakeChanged)
    // The blurred cover of the playing song behind the page, in the two slots it cross-fades between.
    Q_PROPERTY(velorin::PlayingCoverController* coverController READ coverController CONSTANT)
public:
    explicit NowPlayingModel(QObject* parent = nullptr);
    NowPlayingModel(PlayerService& player, EventBus& bus, FullScreenPlayerFlag& fullScreen,
                    ScreenAwakeInhibitor& inhibitor, LyricOffsetAdjuster::StoreOffset store = {},
                    QObject* parent = nullptr);
    ~NowPlayingModel() override;

    int threeTabIndex() const { return m_threeTab; }
    void setThreeTabIndex(int index);
    int twoTabIndex() const { return m_twoTab; }
    void setTwoTabIndex(int index);
    bool twoTabMode() const { return m_twoTabMode; }
    void setTwoTabMode(bool on);
    int activeTabIndex() const { return m_twoTabMode ? m_twoTab : m_threeTab; }
    void setActiveTabIndex(int index);
    int activeTabCount() const { return m_twoTabMode ? 2 : 3; }
    bool lyricsTabShown() const { return activeTabIndex() == activeTabCount() - 1; }
    bool tabSwipeEnabled() const { return m_tabSwipeEnabled; }
    bool discTurning() const { return m_discTurning; }
    bool discAtRest() const { return m_discAtRest; }
    bool squareCover() const;
    bool squareRestsDisc() const { return m_squareRestsDisc; }
    void setSquareRestsDisc(bool on);
    LyricOffsetAdjuster& offsetAdjuster() { return *m_adjuster; }
    LyricLines& lyricLines() { return m_lines; }
    bool keepingScreenAwake() const { return m_keepAwake.isOn(); }
    bool screenAwakeRule() const { return m_screenAwakeRule; }
    void setScreenAwakeRule(bool on);
    PlayingCoverController* coverController() { return &m_cover; }

    // The lyric view's volume drag: swiping between tabs is off while it lasts.
    Q_INVOKABLE void blockTabSwipe(bool dragging);
    // The rotation rule, run on each item, playing and settings event (and by a view once shown).
    Q_INVOKABLE void updateDiscRotation();

signals:
    // an index changed (or the active set did)
    void tabsChanged();
    void twoTabModeChanged();
    void tabSwipeChanged();
    void discChanged();
    void keepAwakeChanged();

private:
    QObject* offsetAdjusterObject() { return m_adjuster.get(); }
    QObject* lyricLinesObject() { return &m_lines; }
    void showLyricOf(const std::optional<QueueItem>& item);
    void placeLyric();
    void updateKeepScreenAwake();
    bool playerPlays() const;

    PlayerService& m_player;
    FullScreenPlayerFlag& m_fullScreen;
    std::unique_ptr<LyricOffsetAdjuster> m_adjuster;
    KeepScreenAwake m_keepAwake;
    LyricLines m_lines;
    // without a cover, the program's own background
    PlayingCoverController m_cover{QString::fromLatin1(pictures::background)};
    qint64 m_positionMs = 0;
    int m_threeTab = 1;
    int m_twoTab = 1;
    bool m_twoTabMode = true;
    bool m_tabSwipeEnabled = true;
    bool m_screenAwakeRule = true;
    bool m_discTurning = false;
    bool m_discAtRest = true;
    bool m_squareRestsDisc = true;
    Subscription m_settings;
};

} // namespace velorin
