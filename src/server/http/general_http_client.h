#pragma once

#include "server/http/http_client.h"
#include "server/http/request_log_interceptor.h"

namespace velorin {

inline constexpr int kGeneralConnectTimeoutMs = 3000;

// The client for every request outside the server clients (lyric API, translation, downloads,
// cover look-ups, version file). Made on first use with default options.
HttpClient& generalHttpClient();

// Start-up: a 3 s connect time-out and the request log, which reads the lyric API's address
// from `lyricUrl` (the custom-API settings). Calling it again only replaces the provider.
void initGeneralHttpClient(LyricUrlProvider lyricUrl);

} // namespace velorin
