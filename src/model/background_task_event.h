#pragma once

#include "model/enums.h"

#include <QString>

namespace velorin {

// One announcement of a long-running task (connection check, library sync, home data, downloads).
struct BackgroundTaskEvent {
    BackgroundTaskType type = BackgroundTaskType::loadingData;
    bool running = false;  // true at the start of a task, false at its end
    bool active = true;    // false only for a paused download queue
    int count = 0;         // waiting items (downloads)
    QString text;          // progress text, e.g. "正在同步歌手数据 (0)"
    QString route;         // page opened when the task is tapped ("/downloads" for downloads)
    bool showInPanel = false; // the sync steps and downloads: tapping the indicator opens the panel
};

} // namespace velorin
