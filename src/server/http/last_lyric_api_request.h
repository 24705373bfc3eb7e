#pragma once

#include "server/http/http_headers.h"

#include <QString>

#include <optional>

namespace velorin {

// The last exchange with the custom lyric API, for the request-information page.
// Secrets in it are masked: the URL's secret query values and every secret header.
struct LastLyricApiRequest {
    QString url;
    QString method;
    HeaderList requestHeaders;
    std::optional<int> statusCode;
    std::optional<HeaderList> responseHeaders;
    std::optional<QString> responseBody;
};

std::optional<LastLyricApiRequest> lastLyricApiRequest();
void setLastLyricApiRequest(std::optional<LastLyricApiRequest> request);

} // namespace velorin
