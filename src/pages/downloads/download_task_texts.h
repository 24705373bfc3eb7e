#pragma once

#include "database/download_task_store.h"
#include "player/downloads/download_failure.h"

#include <QString>

#include <optional>

namespace velorin {

// "Pending", "Downloading", … in the text set in force.
QString downloadStatusLabel(DownloadStatus status);

// The bytes a transfer got of those it should have got: "1.3 MB of 54.6 MB", or "1.3 MB
// received" when the whole is not known.
QString transferredBytesText(qint64 got, qint64 of);

// Why a download failed, with what the server or the transfer said; counts of bytes read as
// sizes ("The transfer ended early: 1.3 MB of 54.6 MB").
QString downloadFailureText(const DownloadFailure& failure);

// A row's status line: its own status, or the progress snapshot of the same task when there is
// one ("Downloading 25.00%", "Server is transcoding..." while a transcoded download's size is 0,
// "Downloading" while one at the original quality waits for its answer); a failed task
// says why when the reason is known ("Failed: The server sent no audio: Song not found"), and
// one that waits for its next try says that too ("Failed, will try again: The connection failed").
QString downloadStatusLine(const DownloadTask& row, const std::optional<DownloadTask>& progress,
                           const DownloadFailure& failure = {});

} // namespace velorin
