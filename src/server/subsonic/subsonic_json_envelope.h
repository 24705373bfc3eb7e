#pragma once

#include "server/http/http_response.h"

#include <QJsonObject>

namespace velorin {

// The object under "subsonic-response" of a JSON reply of the Subsonic API (empty when there is
// none). A reply whose status is "failed" is a request error carrying the MSErrorInfo of its
// error code, the same table as the XML envelope.
QJsonObject checkedSubsonicJson(const HttpResponse& response);

} // namespace velorin
