#pragma once

#include "model/background_task_event.h"

#include <QString>

#include <optional>

namespace velorin {

// Posts one background-task announcement: status set, count 0, no route; `text` is the
// progress text of the events that carry one.
void postTaskEvent(BackgroundTaskType type, bool running, std::optional<QString> text = std::nullopt);

// The progress text of a synchronisation step, in the text set in force:
// "Syncing song data (1000)" / "正在同步歌曲数据 (1000)". Types without one answer "".
QString syncProgressText(BackgroundTaskType type, qint64 n);

} // namespace velorin
