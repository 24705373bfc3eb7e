#pragma once

#include "server/http/http_headers.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace velorin {

class HttpCancelToken;

// How the body of an answer is handed to the caller in `HttpResponse::data`.
enum class ResponseType {
    json,  // a QJsonValue; a body that is not JSON is kept as text, an empty one as null
    text,  // a QString (UTF-8)
    bytes, // a QByteArray
};

// Everything one request is made of. Interceptors may change any of it before it is sent.
struct HttpRequestOptions {
    QByteArray method = "GET";
    QUrl url;               // may carry a query already; `query` is appended after it
    QueryItems query;       // in order, repeated keys kept; keys and values are percent-encoded when sent
    HeaderList headers;
    QVariantMap extras;     // free data for interceptors, never sent
    QByteArray body;
    ResponseType responseType = ResponseType::json;
    std::optional<int> connectTimeoutMs; // overrides the client's; 0 turns it off
    std::optional<int> timeoutMs;        // overrides the client's overall time-out; 0 turns it off
    std::optional<int> idleTimeoutMs;    // overrides the client's idle time-out; 0 turns it off
    std::optional<qint64> maxBodyBytes;  // overrides the client's body size limit; 0 turns it off
    QPointer<HttpCancelToken> cancelToken;
    std::function<void(qint64 received, qint64 total)> onReceiveProgress;

    // `url` with `query` appended, every key and value percent-encoded.
    QUrl fullUrl() const;
    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    void setHeader(const QByteArray& name, const QByteArray& value) { velorin::setHeader(headers, name, value); }
};

// A text of a query value as it is sent: everything but the unreserved characters percent-encoded.
QByteArray encodeQueryComponent(const QString& text);

} // namespace velorin
