/*
 * Computes the overlay's rectangle from the placement alone and keeps no state. A see-through
 * overlay becomes a full-width band; otherwise a strip is sized, placed, pulled onto the screen
 * and only then tested against the title bar.
 */
#include "lyrics/desktop_lyric/overlay_placement.h"

#include <algorithm>

namespace velorin {

namespace {

constexpr int kStripMinWidth = 360;
constexpr int kTitleBarGap = 8;

// Keeps the rectangle on the screen, its top-left corner first.
QRect onScreen(QRect rect, const QRect& screen)
{
    // QRect's right() is left + width - 1, hence the + 1. The inner max keeps clamp's bounds in
    // order when the rectangle is wider than the screen.
    rect.moveLeft(std::clamp(rect.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - rect.width())));
    rect.moveTop(std::clamp(rect.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - rect.height())));
    return rect;
}

} // namespace

QRect overlayGeometry(const OverlayPlacement& p)
{
    const int linesHeight = std::max(1, p.lines) * std::max(1, p.lineHeight);
    if (p.seeThrough)
        return onScreen(QRect(p.screen.left(), p.screen.top() + int(p.columnTop), p.screen.width(), linesHeight), p.screen);

    // A 1920 wide screen gives 1152; one of 500 gives 360 instead of 300; one of 300 gives 300.
    const int width = std::min(p.screen.width(), std::max(kStripMinWidth, p.screen.width() * 6 / 10));
    const int height = linesHeight + 2 * kOverlayStripPadding;
    QRect strip(0, 0, width, height);
    if (p.dragged)
        strip.moveTopLeft(*p.dragged);
    else
        strip.moveTopLeft(QPoint(p.screen.left() + (p.screen.width() - width) / 2,
                                 p.screen.top() + int(p.columnTop) - kOverlayStripPadding));
    strip = onScreen(strip, p.screen);
    if (p.keepClear && strip.intersects(*p.keepClear)) {
        const int below = p.keepClear->bottom() + 1 + kTitleBarGap;
        const int above = p.keepClear->top() - kTitleBarGap - height;
        // With room on neither side the strip stays where it was.
        if (below + height <= p.screen.bottom() + 1)
            strip.moveTop(below);
        else if (above >= p.screen.top())
            strip.moveTop(above);
    }
    return strip;
}

} // namespace velorin
