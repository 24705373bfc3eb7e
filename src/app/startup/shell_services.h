#pragma once

#include <functional>

class QGuiApplication;
class QQuickWindow;

namespace velorin {

// The desktop window's services around its content, owned by the window: size saving, the
// close rule, the tray with its menu, the window effect after the first frame, and the queue
// save when the session ends.
void startShellServices(QGuiApplication& app, QQuickWindow& window);

// Runs `callback` once, after the window's next frame. Frames swapped before the event loop
// gets to it do not run it again.
void afterFirstFrame(QQuickWindow& window, std::function<void()> callback);

// With VELORIN_REPORT_FIRST_FRAME set, prints "first_frame" on stdout once the window has
// shown its first frame (the start-up benchmark waits for it); with VELORIN_REPORT_FRAMES set,
// "frame <ms since the window was made>" for every frame it shows (benchmarks count them).
void reportFramesIfAsked(QQuickWindow& window);

} // namespace velorin
