#pragma once

#include "base/event_bus.h"
#include "lyrics/desktop_lyric/desktop_lyric_state.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "lyrics/desktop_lyric/overlay_window.h"
#include "player/current_lyric_line.h"
#include "player/repeating_timer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class PlayerService;

struct DesktopLyricEnvironment {
    std::function<PlayerSettings()> playerSettings;
    std::function<bool()> chinese;        // the Chinese text set is in force
    RepeatingTimerFactory timers;         // the idle check runs on the first tick of a 3 s timer

    static DesktopLyricEnvironment programDefaults();
};

// The main program's side of the desktop lyric. While the desktop lyric is on, the overlay shows
// while something plays with the main window out of sight, and in front of the window only while
// the settings page that previews it is open. It gets each lyric line, or the title and artist of
// a song without one, and the paused hint; it goes 3 s after a pause out of sight, at once when
// the window comes back to the front or is hidden with nothing playing, and comes back when
// playback resumes out of sight.
class DesktopLyricSync : public QObject {
    Q_OBJECT
public:
    DesktopLyricSync(PlayerService& player, OverlayWindow& overlay, EventBus& bus, DesktopLyricEnvironment env,
                     QObject* parent = nullptr);
    ~DesktopLyricSync() override;

    bool turnOnDesktopLyric();
    // Start-up, once the window is on screen: a window that starts out of sight (minimised, or
    // without the focus) shows the overlay left on while something plays.
    void restoreAtStart(bool windowInFront);
    void closeDesktopLyric(bool force = false);
    void sendDesktopLyricState(const DesktopLyricState& state);

    // The settings page that previews the desktop lyric opens and closes.
    void setInSettingPage(bool open);

    bool overlayShown() const { return m_overlayShown; }
    bool inBackground() const { return m_inBackground; }

private:
    bool enabled() const;
    bool playing() const;
    QString titleArtist() const;
    bool openOverlay();
    void onLyricLine(const std::optional<CurrentLyricLine>& line);
    // The lyric-line rule for this line, or for the current song's title and artist.
    void sendLine(const std::optional<CurrentLyricLine>& line);
    // The lyric-line rule for the last line seen, when it is the current song's.
    void sendCurrentLine();
    void onPlaying();
    void onLifecycle(const QString& state);
    void idleCheck();
    // The overlay went away on its own: it is opened again at the next line while it should show.
    void onOverlayEnded(bool ran);
    bool shouldShow() const;

    PlayerService& m_player;
    OverlayWindow& m_overlay;
    DesktopLyricEnvironment m_env;
    bool m_overlayShown = false;
    bool m_inSettingPage = false;
    bool m_inBackground = false;
    bool m_lastPlayState = false;
    std::optional<CurrentLyricLine> m_lastLine;
    bool m_reopen = false;    // the overlay ended on its own while it was shown
    int m_failedStarts = 0;   // overlays in a row that ended before they came up
    std::unique_ptr<RepeatingTimer> m_idle;
    Subscription m_lifecycle;
};

// The program's sync over the overlay process, made once by start-up; `keepClear` names the
// main window's title bar to the overlay.
void startDesktopLyricSync(OverlayProcess::KeepClearSource keepClear);
// That sync, or none before start-up made it.
DesktopLyricSync* programDesktopLyricSync();
// Brings the program's overlay back when the desktop lyric was left on and the window starts out
// of sight; start-up calls it once the main window is on screen, so the overlay knows which title
// bar to keep off.
void restoreDesktopLyric(bool windowInFront);

} // namespace velorin
