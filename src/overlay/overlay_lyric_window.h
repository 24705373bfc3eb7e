#pragma once

#include "lyrics/desktop_lyric/desktop_lyric_state.h"
#include "lyrics/desktop_lyric/overlay_process.h"
#include "lyrics/desktop_lyric/overlay_strip_place.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QPoint>
#include <QRasterWindow>
#include <QTimer>

#include <optional>

namespace velorin {

// The desktop-lyric overlay. Where the window system shows it see-through (a compositor, or
// any Wayland desktop): a transparent band across the screen at the lyric's height, on top of
// everything, that lets every click through (an empty input shape on X11). Where it cannot
// (X11 without a compositor), a transparent window would be a black band that swallows clicks;
// there it is a small opaque strip instead, which the user can drag and which stays off the
// main window's title bar. It draws only the last state it received, and repaints only when
// that changes.
class OverlayLyricWindow : public QRasterWindow, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // `stripPlace` keeps where the user left the strip, for the next overlay.
    explicit OverlayLyricWindow(bool chinese, std::optional<OverlayKeepClear> keepClear = std::nullopt,
                                OverlayStripPlace stripPlace = OverlayStripPlace({}));
    ~OverlayLyricWindow() override;

    void receiveMessage(const QByteArray& message);
    const OverlayLyricState& lyricState() const { return m_state; }
    bool seeThrough() const { return m_seeThrough; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // Picks the form for the window system, places the window and shows or hides it.
    void place();
    Qt::WindowFlags flagsFor(bool seeThrough) const;
    // A line wider than the column scrolls sideways: 40 px a second, then a pause of 1 s
    // before the next run. The timer runs only while a line is too wide.
    void updateScrolling();
    double scrollOffset(int overflow) const;
    QRect column(int lineHeight) const;
    // The strip goes back to where the settings put it, now and in the overlays to come.
    void forgetDrag();

    OverlayLyricState m_state;
    bool m_chinese;
    std::optional<OverlayKeepClear> m_keepClear;
    bool m_seeThrough = true;
    OverlayStripPlace m_stripPlace;
    std::optional<QPoint> m_dragged;      // where the user left the strip
    std::optional<QPoint> m_pressOffset;  // the pointer's place in the strip while dragging
    QTimer m_scroll;
    QElapsedTimer m_scrollClock;
    QTimer m_replace;                     // the main window moved: place again, once
    QTimer m_compositorWatch;             // a compositor that starts or stops changes the form
    QTimer m_raise;                       // another window went above the band: back on top
};

} // namespace velorin
