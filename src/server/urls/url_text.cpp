/*
 * Encodes text for URLs and puts queries together for the link builders. The two encode functions
 * differ in whether URL delimiters survive, and withQuery attaches what joinQuery makes of the
 * items.
 */
#include "server/urls/url_text.h"

#include "server/http/http_request_options.h"

#include <QUrl>

namespace velorin {

QString encodeFullUrl(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(";,/?:@&=+$!*'()#")));
}

QString encodeUrlComponent(const QString& text)
{
    // toPercentEncoding keeps the unreserved set (- . _ ~) besides letters and digits.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString joinQuery(const QueryItems& query)
{
    QString joined;
    for (const auto& [key, value] : query) {
        if (!joined.isEmpty())
            joined += QLatin1Char('&');
        // An empty value still gives "key=".
        joined += QString::fromLatin1(encodeQueryComponent(key)) + QLatin1Char('=')
            + QString::fromLatin1(encodeQueryComponent(value));
    }
    return joined;
}

QString withQuery(const QString& baseAndPath, const QueryItems& query)
{
    if (query.isEmpty())
        return baseAndPath;
    // The address may already carry a query, which is then continued: "a?x=1" with y=2 gives
    // "a?x=1&y=2".
    const QChar separator = baseAndPath.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return baseAndPath + separator + joinQuery(query);
}

} // namespace velorin
