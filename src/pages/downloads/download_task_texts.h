#pragma once

#include "database/download_task_store.h"

#include <QString>

#include <optional>

namespace velorin {

// "Pending", "Downloading", … in the text set in force.
QString downloadStatusLabel(DownloadStatus status);

// A row's status line: its own status, or the progress snapshot of the same task when there is
// one ("Downloading 25.00%", "Server is transcoding..." while the size is 0).
QString downloadStatusLine(const DownloadTask& row, const std::optional<DownloadTask>& progress);

} // namespace velorin
