#pragma once

#include "base/steady_clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <optional>

namespace velorin {

// Lets a window start at most one frame per refresh of its screen. Qt asks for the next frame
// 5 ms after one is wanted, and controls that animate by themselves (an indeterminate progress
// bar, a busy indicator) want one after every frame: where nothing waits for the display's
// refresh (the software renderer) the window then drew some 180 frames a second for a bar that
// moves a few pixels. A frame asked for sooner than one refresh after the last waits for it; the
// first after a pause starts at once.
class FramePacer : public QObject {
public:
    explicit FramePacer(QWindow& window, const SteadyClock& clock = SteadyClock::system());

    // One refresh of the window's screen, rounded up (60 Hz when the screen does not say).
    std::chrono::milliseconds interval() const { return m_interval; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followScreen();
    void deliverHeld();

    QPointer<QWindow> m_window;
    const SteadyClock& m_clock;
    std::chrono::milliseconds m_interval{17};
    std::optional<std::chrono::milliseconds> m_lastFrame;
    QTimer m_held;
    bool m_delivering = false;
};

} // namespace velorin
