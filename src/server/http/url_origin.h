#pragma once

#include "server/http/http_headers.h"

#include <QUrl>

namespace velorin {

// Scheme, host (case-insensitively) and port (the scheme's default when none is given) are equal.
bool sameOrigin(const QUrl& a, const QUrl& b);

// The headers that say nothing about who sends them (accept, user agent, range, ...): all
// that may go to an origin the credentials were not meant for.
HeaderList neutralHeaders(const HeaderList& headers);

} // namespace velorin
