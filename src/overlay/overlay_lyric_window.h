#pragma once

#include "lyrics/desktop_lyric/desktop_lyric_state.h"

#include <QElapsedTimer>
#include <QRasterWindow>
#include <QTimer>

namespace velorin {

// The desktop-lyric overlay: a frameless, transparent strip across the top of the screen that
// stays on top and lets every click through (an empty input shape on X11). It draws only the
// last state it received, and repaints only when that changes.
class OverlayLyricWindow : public QRasterWindow {
    Q_OBJECT
public:
    explicit OverlayLyricWindow(bool chinese);

    void receiveMessage(const QByteArray& message);
    const OverlayLyricState& lyricState() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeOnScreen();
    // A line wider than the column scrolls sideways: 40 px a second, then a pause of 1 s
    // before the next run. The timer runs only while a line is too wide.
    void updateScrolling();
    double scrollOffset(int overflow) const;

    OverlayLyricState m_state;
    bool m_chinese;
    QTimer m_scroll;
    QElapsedTimer m_scrollClock;
};

} // namespace velorin
