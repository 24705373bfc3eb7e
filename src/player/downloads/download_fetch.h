#pragma once

#include "database/download_task_store.h"
#include "server/http/http_headers.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

namespace velorin {

class HttpCancelToken;
class HttpClient;

// The plain client of downloads: no time-outs (a big file over a slow line takes as long as it
// takes) and no interceptors.
HttpClient& downloadHttpClient();

// One song's transfer.
struct DownloadFetch {
    DownloadTask* task = nullptr;     // its URL, sizes and progress are updated in place
    QUrl url;                         // the full stream URL, credentials included; never stored
    HeaderList headers;               // sent only to the URL's own origin
    QString finalPath;
    QPointer<HttpCancelToken> cancelToken;
    bool probeFirst = true;
    std::function<void()> onProgress; // after every change of the task's sizes
    // The pause between probes of a server still transcoding.
    int probeIntervalMs = 1000;
    int maxProbes = 30;
};

// Probes the size (HEAD, while the server prepares a transcoded file), then writes the body to a
// temporary name and renames it to `finalPath` only when the answer was 200 and complete (of the
// announced length). Answers true on success; any failure, cancellation included, is logged and
// answers false, leaving no file behind.
QCoro::Task<bool> fetchDownload(DownloadFetch fetch);

} // namespace velorin
