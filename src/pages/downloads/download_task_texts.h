#pragma once

#include "database/download_task_store.h"
#include "player/downloads/download_failure.h"

#include <QString>

#include <optional>

namespace velorin {

// "Pending", "Downloading", … in the text set in force.
QString downloadStatusLabel(DownloadStatus status);

// Why a download failed, with what the server or the transfer said.
QString downloadFailureText(const DownloadFailure& failure);

// A row's status line: its own status, or the progress snapshot of the same task when there is
// one ("Downloading 25.00%", "Server is transcoding..." while the size is 0); a failed task
// says why when the reason is known ("Failed: The server sent no audio: Song not found").
QString downloadStatusLine(const DownloadTask& row, const std::optional<DownloadTask>& progress,
                           const DownloadFailure& failure = {});

} // namespace velorin
