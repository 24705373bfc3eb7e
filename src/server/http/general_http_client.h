#pragma once

#include "server/http/http_client.h"
#include "server/http/request_log_interceptor.h"

namespace velorin {

inline constexpr int kGeneralConnectTimeoutMs = 3000;
// Every outside service answers in a moment and in little: a silent one is given up on, and so
// is one that takes too long in all or sends more than any of their answers has.
inline constexpr int kGeneralIdleTimeoutMs = 15000;
inline constexpr int kGeneralTimeoutMs = 60000;
inline constexpr qint64 kGeneralMaxReplyBytes = qint64(16) * 1024 * 1024;

// The client for every request outside the server clients (lyric API, translation, quotes,
// version file). Made on first use, with the idle, overall and size limits above.
HttpClient& generalHttpClient();

// Start-up: the 3 s connect time-out and the request log, which reads the lyric API's address
// from `lyricUrl` (the custom-API settings). Calling it again only replaces the provider.
void initGeneralHttpClient(LyricUrlProvider lyricUrl);

} // namespace velorin
