#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace velorin {

// Where the desktop-lyric overlay goes on its screen.
struct OverlayPlacement {
    QRect screen;
    // The window system shows the overlay see-through and lets clicks pass: a band across the
    // screen at the lyric's height. Otherwise an opaque strip that takes the pointer.
    bool seeThrough = true;
    // Where the first line starts, from the top of the screen (the "Height" setting, kept on
    // the screen), and the line height.
    double columnTop = 20;
    int lineHeight = 28;
    int lines = 2;
    // The main window's title bar, in screen coordinates, which the strip stays off.
    std::optional<QRect> keepClear;
    // Where the user dragged the strip to; it stays there.
    std::optional<QPoint> dragged;
};

inline constexpr int kOverlayStripPadding = 8;

// The overlay window's geometry: the band, or the strip (60 % of the screen wide, centred,
// its first line at `columnTop`, or where it was dragged), moved below or above the title bar
// it would cover.
QRect overlayGeometry(const OverlayPlacement& placement);

} // namespace velorin
