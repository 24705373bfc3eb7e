/*
 * Turns raw HTTP/1.x heads into structures and decides which headers and URLs may cross the proxy
 * in each direction. The two head parsers share the same line, token and length checks, and work
 * on a buffer the caller keeps filling until one of them answers complete or invalid. Header
 * filtering, target resolution and response rewriting then work on the parsed lists and return new
 * ones. No function does I/O or keeps state between calls, so order matters only through the data:
 * a head has to be parsed before its parts can be rewritten.
 */
#include "cache/proxy_http.h"

#include <QRegularExpression>

#include <algorithm>

namespace velorin {
namespace {

bool sameName(const QByteArray& a, const char* b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// These fields describe a single connection, not the message, so both the request filter and the
// response rewrite drop them.
bool isHopByHop(const QByteArray& name)
{
    static const char* const names[] = {"connection", "keep-alive", "proxy-connection", "proxy-authenticate",
                                        "proxy-authorization", "te", "trailer", "transfer-encoding", "upgrade"};
    for (const char* n : names) {
        if (sameName(name, n))
            return true;
    }
    return false;
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (char c : s) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Directory of a base URL's path: everything up to and including its last "/".
QString baseDirectory(const QUrl& base)
{
    // Kept percent-encoded because the result is compared with another fully encoded path.
    // "/music/app" gives "/music/", and an empty path gives "/".
    QString path = base.path(QUrl::FullyEncoded);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
}

} // namespace

// The first match wins. A missing header and one with an empty value both come back empty;
// hasHeader tells them apart.
QByteArray headerValue(const ProxyHeaders& headers, const char* name)
{
    for (const auto& [k, v] : headers) {
        if (sameName(k, name))
            return v;
    }
    return {};
}

bool hasHeader(const ProxyHeaders& headers, const char* name)
{
    for (const auto& h : headers) {
        if (sameName(h.first, name))
            return true;
    }
    return false;
}

QByteArray HttpRequestHead::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool HttpRequestHead::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {

// The header lines after a start line, up to the blank line at `end`; false on a malformed line.
bool parseHeaderLines(const QList<QByteArray>& lines, ProxyHeaders& out)
{
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        const QByteArray name = line.left(colon);
        // The name is not trimmed first, so "Host : x" fails on its blank, and so does a folded
        // continuation line that starts with one.
        if (!isToken(name))
            return false;
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A '\n' cannot occur here after the split. A stray '\r' or NUL is refused, so that it
        // cannot travel on inside a forwarded value.
        if (value.contains('\r') || value.contains('\0'))
            return false;
        out.append({name, value});
    }
    return true;
}

// A Content-Length value: digits only; -1 when malformed.
qint64 contentLengthOf(const QByteArray& text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // toLongLong accepts a leading plus, hence the separate test. A number too large for 64 bits
    // clears `ok` and also ends as -1, which no valid length can be.
    return ok && n >= 0 && !text.startsWith('+') ? n : -1;
}

} // namespace

HeadParse parseRequestHead(const QByteArray& buffer, HttpRequestHead& out, qsizetype& consumed)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // Without a terminator the caller is asked for more bytes, but only up to the limit, so an
    // endless head cannot grow the buffer without bound.
    if (end < 0)
        return buffer.size() > kMaxRequestHead ? HeadParse::invalid : HeadParse::incomplete;
    if (end > kMaxRequestHead)
        return HeadParse::invalid;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpRequestHead head;
    const QByteArray requestLine = lines.first().trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly one blank between the parts: a double one yields an empty fourth part and fails.
    // Requiring a leading "/" also refuses absolute URLs and "*" as targets.
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].startsWith('/') || !parts[2].startsWith("HTTP/1."))
        return HeadParse::invalid;
    head.method = parts[0];
    head.target = parts[1];
    head.version = parts[2];
    if (!parseHeaderLines(lines, head.headers))
        return HeadParse::invalid;
    // One framing, said once: two lengths, or a length beside a coding, leave the end of the
    // body for a reader to guess.
    const auto count = [&head](const char* name) {
        return std::count_if(head.headers.cbegin(), head.headers.cend(), [name](const auto& h) { return sameName(h.first, name); });
    };
    const auto lengths = count("content-length");
    const auto codings = count("transfer-encoding");
    if (lengths > 1 || codings > 1 || (lengths > 0 && codings > 0))
        return HeadParse::invalid;
    if (codings > 0) {
        // The whole value must be "chunked"; a list such as "gzip, chunked" is refused here.
        if (!sameName(head.header("transfer-encoding"), "chunked"))
            return HeadParse::invalid;
        head.chunkedBody = true;
    } else if (lengths > 0) {
        head.contentLength = contentLengthOf(head.header("content-length"));
        if (head.contentLength < 0)
            return HeadParse::invalid;
    }
    // `out` and `consumed` are written only on success. For "GET / HTTP/1.1" and its blank line,
    // `end` is 14 and `consumed` 18; bytes from there on belong to the body.
    out = std::move(head);
    consumed = end + 4;
    return HeadParse::complete;
}

HeadParse parseResponseHead(const QByteArray& buffer, HttpResponseHead& out, qsizetype& consumed)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() > kMaxResponseHead ? HeadParse::invalid : HeadParse::incomplete;
    if (end > kMaxResponseHead)
        return HeadParse::invalid;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    HttpResponseHead head;
    QByteArray statusLine = lines.first();
    // Only the '\r' goes, not trailing blanks: with an empty reason, the blank after the code is
    // part of the fixed layout checked below.
    if (statusLine.endsWith('\r'))
        statusLine.chop(1);
    // "HTTP/1.x NNN reason", the reason may be empty or hold blanks.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine.at(8) != ' ')
        return HeadParse::invalid;
    const QByteArray code = statusLine.mid(9, 3);
    // Checked digit by digit because toInt would also take a sign, as in "+20".
    for (char c : code) {
        if (c < '0' || c > '9')
            return HeadParse::invalid;
    }
    if (statusLine.size() > 12 && statusLine.at(12) != ' ')
        return HeadParse::invalid;
    head.status = code.toInt();
    // For "HTTP/1.1 200" the line ends at 12, and mid(13) simply gives an empty reason.
    head.reason = statusLine.mid(13);
    if (head.status < 100 || !parseHeaderLines(lines, head.headers))
        return HeadParse::invalid;
    // A transfer coding takes precedence: a Content-Length beside it is not read, and
    // `contentLength` keeps its default.
    if (hasHeader(head.headers, "transfer-encoding")) {
        // Only chunked is spoken; it must be the last coding.
        const QByteArray te = headerValue(head.headers, "transfer-encoding").trimmed().toLower();
        if (!te.endsWith("chunked"))
            return HeadParse::invalid;
        head.chunked = true;
    } else if (hasHeader(head.headers, "content-length")) {
        head.contentLength = contentLengthOf(headerValue(head.headers, "content-length"));
        if (head.contentLength < 0)
            return HeadParse::invalid;
    }
    out = std::move(head);
    consumed = end + 4;
    return HeadParse::complete;
}

ProxyHeaders forwardedRequestHeaders(const ProxyHeaders& incoming)
{
    ProxyHeaders out;
    for (const auto& h : incoming) {
        const QByteArray& n = h.first;
        // Host, length and accepted encodings belong to the player's own connection to the proxy,
        // so they are not copied to the upstream request. Other fields, Range among them, pass in
        // their order, duplicates included.
        if (isHopByHop(n) || sameName(n, "host") || sameName(n, "content-length") || sameName(n, "accept-encoding") ||
            n.toLower().startsWith("x-velorin-"))
            continue;
        out.append(h);
    }
    return out;
}

QUrl resolveProxyTarget(const QUrl& base, const QByteArray& pathAndQuery)
{
    // Split first, so that slashes are stripped from the path alone and the query stays as it
    // came.
    const qsizetype q = pathAndQuery.indexOf('?');
    const QByteArray path = q < 0 ? pathAndQuery : pathAndQuery.left(q);
    // The stream URL's whole path follows the token, so it is taken from the host's root,
    // whatever the base's own path and however it ends; the leading "/" also keeps a first
    // segment with a colon from being read as a scheme.
    // More than one leading "/" would make the rest an authority: another host.
    qsizetype start = 0;
    while (start < path.size() && (path[start] == '/' || path[start] == '\\'))
        ++start;
    // "//other/x?id=1" becomes "/x?id=1", which keeps the base's scheme, host and port. An empty
    // path becomes "/".
    QByteArray reference = "/" + path.mid(start);
    if (q >= 0)
        reference += pathAndQuery.mid(q);
    return base.resolved(QUrl::fromEncoded(reference, QUrl::TolerantMode));
}

ProxyHeaders rewriteResponseHeaders(const ProxyHeaders& upstream, const QUrl& target, const QUrl& base,
                                    const QByteArray& proxyPrefix, bool* decoded)
{
    ProxyHeaders out;
    bool gzip = false;
    // A pass of its own, since Content-Length may stand before Content-Encoding and has to be
    // judged with the coding known.
    for (const auto& h : upstream) {
        if (sameName(h.first, "content-encoding")) {
            const QByteArray v = h.second.trimmed().toLower();
            // The flag covers deflate too. The whole value is compared, so "br" or a list of
            // codings leaves the headers as they are.
            if (v == "gzip" || v == "x-gzip" || v == "deflate")
                gzip = true;
        }
    }
    if (decoded)
        *decoded = gzip;
    const QByteArray warning = QByteArray("214 ") + kProxyAgent + " \"GZIP decoded\"";
    bool warned = false;
    for (const auto& h : upstream) {
        const QByteArray& n = h.first;
        if (isHopByHop(n))
            continue;
        // With the body decoded, the coding no longer applies and the length would count
        // compressed bytes.
        if (gzip && (sameName(n, "content-encoding") || sameName(n, "content-length")))
            continue;
        // The note joins the first Warning header; later ones pass unchanged, and one is added at
        // the end if there was none.
        if (gzip && sameName(n, "warning") && !warned) {
            out.append({n, h.second + ", " + warning});
            warned = true;
            continue;
        }
        if (sameName(n, "location")) {
            // Resolved against the URL that was requested, so a relative Location works as well as
            // an absolute one.
            const QUrl resolved = target.resolved(QUrl::fromEncoded(h.second, QUrl::TolerantMode));
            const QString dir = baseDirectory(base);
            const QString path = resolved.path(QUrl::FullyEncoded);
            // `dir` ends in "/", so "/musical/a" does not count as inside "/music/". The authority
            // includes the port.
            const bool inside = resolved.scheme() == base.scheme() &&
                                resolved.authority() == base.authority() && path.startsWith(dir);
            if (inside) {
                QByteArray local = proxyPrefix + path.mid(dir.size()).toUtf8();
                if (resolved.hasQuery())
                    local += '?' + resolved.query(QUrl::FullyEncoded).toUtf8();
                out.append({n, local});
            } else {
                // Sent in absolute form, because the player would resolve a relative one against
                // the proxy's address.
                out.append({n, resolved.toEncoded()});
            }
            continue;
        }
        out.append(h);
    }
    if (gzip && !warned)
        out.append({"Warning", warning});
    return out;
}

std::optional<ContentRange> parseContentRange(const QByteArray& value)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(value));
    if (!m.hasMatch())
        return std::nullopt;
    ContentRange r;
    r.first = m.captured(1).toLongLong();
    r.last = m.captured(2).toLongLong();
    r.total = m.captured(3) == QLatin1String("*") ? -1 : m.captured(3).toLongLong();
    return r;
}

bool requestsWholeBody(const QByteArray& rangeHeader)
{
    const QByteArray r = rangeHeader.trimmed().toLower();
    // No Range header at all arrives here as an empty value and asks for everything.
    if (r.isEmpty())
        return true;
    QByteArray compact = r;
    compact.replace(' ', "");
    // Blanks are removed first, so "bytes = 0-" matches too. "bytes=0-499" and lists of ranges do
    // not, even if they happen to span the whole body.
    return compact == "bytes=0-";
}

bool isTextEnvelope(const QByteArray& contentType)
{
    // Parameters are cut off before comparing: "application/problem+json; charset=utf-8" counts as
    // text through its suffix. An empty type gives false.
    const QByteArray t = contentType.split(';').first().trimmed().toLower();
    return t.startsWith("text/") || t == "application/json" || t == "application/xml" || t.endsWith("+json") ||
           t.endsWith("+xml");
}

} // namespace velorin
