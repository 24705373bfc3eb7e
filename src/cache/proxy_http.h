#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace velorin {

using ProxyHeaders = QList<QPair<QByteArray, QByteArray>>;

// First value of a header (names compared without case); empty when absent.
QByteArray headerValue(const ProxyHeaders& headers, const char* name);
bool hasHeader(const ProxyHeaders& headers, const char* name);

// The head of one HTTP/1.1 request as the proxy's listener reads it off the socket.
struct HttpRequestHead {
    QByteArray method;
    QByteArray target;  // origin form: "/path?query"
    QByteArray version; // "HTTP/1.1"
    ProxyHeaders headers;
    qint64 contentLength = 0;
    bool chunkedBody = false;

    // First value of a header (names compared without case); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

enum class HeadParse { incomplete, complete, invalid };

// Largest request head the listener accepts.
inline constexpr qsizetype kMaxRequestHead = 64 * 1024;

// Parses a request head at the start of `buffer`. On `complete`, `out` holds it and
// `consumed` the bytes up to and including the blank line.
HeadParse parseRequestHead(const QByteArray& buffer, HttpRequestHead& out, qsizetype& consumed);

// The head of a server's answer as the proxy's own upstream client reads it.
struct HttpResponseHead {
    int status = 0;
    QByteArray reason;
    ProxyHeaders headers;
    qint64 contentLength = -1; // -1: not given
    bool chunked = false;
};

// Largest answer head the upstream client accepts.
inline constexpr qsizetype kMaxResponseHead = 256 * 1024;

// Parses an answer head at the start of `buffer`, like `parseRequestHead`. Framing other
// than chunked, or a malformed Content-Length, is invalid.
HeadParse parseResponseHead(const QByteArray& buffer, HttpResponseHead& out, qsizetype& consumed);

// Headers of the player's request that go on to the server: everything except hop-by-hop
// headers, Host, Content-Length, Accept-Encoding (the client negotiates and decodes) and
// every "X-Velorin-" header, which would tell the server the user's local paths.
ProxyHeaders forwardedRequestHeaders(const ProxyHeaders& incoming);

// The server URL for a request: the request's path (the stream URL's whole path, given
// without its leading "/") and query on the origin of `base`.
QUrl resolveProxyTarget(const QUrl& base, const QByteArray& pathAndQuery);

// The proxy's agent name in the 214 warning.
inline constexpr auto kProxyAgent = "velorin-proxy";

// The server's response headers as the player gets them: no transfer-encoding or other
// hop-by-hop headers; a decoded gzip body loses content-encoding and content-length and
// gains a 214 warning; a redirect inside the base comes back as `proxyPrefix` + the path
// relative to the base (so the player returns through the proxy), others as absolute URLs.
// `decoded` says whether the network client has already decoded the body.
ProxyHeaders rewriteResponseHeaders(const ProxyHeaders& upstream, const QUrl& target, const QUrl& base,
                                    const QByteArray& proxyPrefix, bool* decoded = nullptr);

// "bytes FIRST-LAST/TOTAL" of a Content-Range header.
struct ContentRange {
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; // -1 for "*"
};
std::optional<ContentRange> parseContentRange(const QByteArray& value);

// Whether a request asks for the whole body: no Range, or "bytes=0-".
bool requestsWholeBody(const QByteArray& rangeHeader);

// Whether a Content-Type names a text envelope (an error page or an API error), never audio.
bool isTextEnvelope(const QByteArray& contentType);

} // namespace velorin
