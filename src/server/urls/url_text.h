#pragma once

#include "server/http/http_headers.h"

#include <QString>

namespace velorin {

// Text forms of URLs as the servers expect them inside stream and cover links.

// A whole URL with every character outside the URL character set percent-encoded, its own
// delimiters kept: letters, digits and ;,/?:@&=+$-_.!~*'()# stay, everything else (also "%") is encoded.
QString encodeFullUrl(const QString& text);

// One URL component: everything but letters, digits and -_.!~*'() is encoded; a space is %20.
QString encodeUrlComponent(const QString& text);

// "k1=v1&k2=v2" in the given order, keys and values encoded as query values (unreserved kept).
QString joinQuery(const QueryItems& query);

// base + path + "?" + joinQuery(query); no "?" without a query.
QString withQuery(const QString& baseAndPath, const QueryItems& query);

} // namespace velorin
