/*
 * Builds the address a request goes to by joining the query its URL already carries with the
 * request's own items.
 */
#include "server/http/http_request_options.h"

namespace velorin {

QByteArray encodeQueryComponent(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

QUrl HttpRequestOptions::fullUrl() const
{
    if (query.isEmpty())
        return url;
    QByteArray encoded = url.query(QUrl::FullyEncoded).toUtf8();
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty())
            encoded += '&';
        // A value "a&b" becomes "a%26b", so it cannot split into two items.
        encoded += encodeQueryComponent(key) + '=' + encodeQueryComponent(value);
    }
    QUrl full = url;
    full.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return full;
}

} // namespace velorin
