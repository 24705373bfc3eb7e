#pragma once

#include <QList>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace velorin::bench {

// Before the application is made: the offscreen platform, rendering on the main thread, each
// asked-for frame delivered at once, so that frame times measure the frames.
void useFramePlatform();

// How a scroll goes: `step` px a frame, each frame asked for as soon as the one before is shown.
struct FrameScroll {
    double step = 40;
    // The wait at the top before the first frame, for the first screenful to load.
    int settleMs = 0;
    // The whole scroll's bound: a stalled render loop ends it.
    int timeoutMs = 120000;
    // While it says so, the end is not the end yet (more rows are coming).
    std::function<bool()> hasMore;
    // Runs after each frame, outside its time (waiting for rows, sampling memory).
    std::function<void()> afterFrame;
    // How the scroll waits for the frame a move asked for: given whether it is shown and the most
    // it may wait, true once it is. Unset: an event loop that ends at the swap. A bench whose
    // budgets were set with another wait (QTest::qWaitFor, which polls) keeps that one here.
    std::function<bool(const std::function<bool()>& shown, int timeoutMs)> waitForFrame;
};

// Scrolls the Flickable `flickable` shown in `window` from its top to its end. Returns the time
// of every frame in ms, from the move that asks for it to its swap.
QList<double> scrollFrames(QQuickWindow& window, QQuickItem* flickable, const FrameScroll& scroll);

} // namespace velorin::bench
