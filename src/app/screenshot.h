#pragma once

class QQmlApplicationEngine;

namespace velorin {

// When VELORIN_SCREENSHOT names a PNG file, the first window is rendered to it once the
// first frame is ready and the program quits. Used with the offscreen platform.
void scheduleScreenshotIfRequested(QQmlApplicationEngine& engine);

} // namespace velorin
