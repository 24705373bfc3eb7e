#pragma once

#include "database/download_task_store.h"
#include "player/downloads/download_failure.h"
#include "server/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace velorin {

class HttpCancelToken;
class SteadyClock;

// How long a transfer may wait: for its connection, and for the next byte once connected.
struct DownloadTimeouts {
    int connectMs = 20000;
    int idleMs = 30000;
    // How often the watch looks at the clock.
    int watchIntervalMs = 1000;
};

// One song's transfer.
struct DownloadFetch {
    DownloadTask* task = nullptr;     // its URL, sizes and progress are updated in place
    QUrl url;                         // the full stream URL, credentials included; never stored
    HeaderList headers;               // sent only to the URL's own origin
    QString finalPath;
    QPointer<HttpCancelToken> cancelToken;
    // The size of the song's file where the server gave one and the file is sent untranscoded:
    // a body that ends well short of it is cut, whatever the connection said.
    qint64 expectedBytes = 0;
    DownloadTimeouts timeouts;
    const SteadyClock* clock = nullptr; // the system's when none
    std::function<void()> onProgress; // after every change of the task's sizes
};

// Writes the body to `partialDownloadPath(finalPath)`, asking nothing first: a HEAD for a
// transcoded file starts a transcoder on some servers that then runs on with no reader. Succeeds (a failure of kind none) only when the answer was
// 200, audio, and complete: of the announced length, of the song's known size, and not closed
// before its end. Any failure, cancellation included, is logged and leaves no partial file.
// The caller moves the complete file into place (moveDownloadIntoPlace).
QCoro::Task<DownloadFailure> fetchDownload(DownloadFetch fetch);

// Renames the complete partial file to `finalPath`; false (logged) when it cannot.
bool moveDownloadIntoPlace(const QString& finalPath);

} // namespace velorin
