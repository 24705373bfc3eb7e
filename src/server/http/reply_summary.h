#pragma once

#include "server/http/http_response.h"

#include <QString>

namespace velorin {

// What came, for an error message about an answer of the wrong kind: the status, the content
// type, the size and the start of the body (secrets masked).
QString replySummary(const HttpResponse& response);

} // namespace velorin
