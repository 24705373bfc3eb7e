/*
 * Moves a Flickable one step at a time and times each step from the move to the window's swap. The
 * loop and the swap handler share one clock: the loop starts it just before the move, the handler
 * records the time, invalidates the clock and ends the wait. A frame that does not come in the
 * time left ends the scroll, and the frames so far are returned.
 */
#include "kit/frame_timing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace velorin::bench {

void useFramePlatform()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    // The platform waits 5 ms before it delivers an asked-for frame; measure the frames, not that wait.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

QList<double> scrollFrames(QQuickWindow& window, QQuickItem* flickable, const FrameScroll& scroll)
{
    flickable->setProperty("contentY", flickable->property("originY"));
    if (scroll.settleMs > 0) {
        QEventLoop settle;
        QTimer::singleShot(scroll.settleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QList<double> frames;
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer clock;
    QEventLoop shown;
    // Only the frame a move asked for counts; others (a cover arriving between moves) are not timed.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &shown, [&] {
        if (!clock.isValid())
            return;
        frames << double(clock.nsecsElapsed()) / 1e6;
        clock.invalidate();
        shown.quit();
    });
    for (;;) {
        // Worked out anew for each frame, since arriving rows can change the origin and the
        // height. With origin 0, content of 4000 px and a view of 600 px the end is 3400.
        const double end = flickable->property("originY").toDouble() + flickable->property("contentHeight").toDouble()
            - flickable->height();
        const double y = flickable->property("contentY").toDouble();
        if (y >= end - 1 && !(scroll.hasMore && scroll.hasMore()))
            break;
        const qint64 left = scroll.timeoutMs - whole.elapsed();
        if (left <= 0)
            break;
        const qsizetype before = frames.size();
        const auto isShown = [&] { return frames.size() > before; };
        clock.start();
        flickable->setProperty("contentY", std::min(end, y + scroll.step));
        // At the end, while more rows are coming, the move may change nothing; this still asks for
        // a frame, so the wait has something to end it.
        window.update();
        if (scroll.waitForFrame) {
            if (!scroll.waitForFrame(isShown, int(left)))
                break;
        } else {
            QTimer stalled;
            stalled.setSingleShot(true);
            QObject::connect(&stalled, &QTimer::timeout, &shown, &QEventLoop::quit);
            stalled.start(int(left));
            // A quit() sent before exec() is lost, so the loop is entered only while the frame is
            // outstanding.
            if (!isShown())
                shown.exec();
            if (!isShown())
                break;
        }
        if (scroll.afterFrame)
            scroll.afterFrame();
    }
    QObject::disconnect(connection);
    return frames;
}

} // namespace velorin::bench
