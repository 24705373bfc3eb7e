/*
 * Reduces a cover URL to a key that stays the same when host or login data change. urlCacheKey
 * takes path and query apart from the rest, and withoutCredentials filters the query piece by
 * piece. For a "url" value it calls itself again through nestedUrlWithoutCredentials, at any depth
 * of nesting.
 */
#include "server/urls/url_cache_key.h"

#include "server/http/http_request_options.h"

#include <QStringList>
#include <QUrl>

namespace velorin {

namespace {

bool isCredentialKey(const QString& key)
{
    static const QStringList keys{QStringLiteral("u"), QStringLiteral("t"), QStringLiteral("s"),
                                  QStringLiteral("p"), QStringLiteral("v"), QStringLiteral("c"),
                                  QStringLiteral("f"), QStringLiteral("_sid"), QStringLiteral("X-Plex-Token"),
                                  QStringLiteral("api_key")};
    return keys.contains(key, Qt::CaseInsensitive);
}

QString decoded(const QString& encoded)
{
    QString text = encoded;
    // Must come before the percent decoding, or a real plus would be lost: "a+b%2Bc" becomes "a
    // b+c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString withoutCredentials(const QString& encodedQuery);

// Plex puts the picture's own URL, token included, into the "url" value.
QString nestedUrlWithoutCredentials(const QString& nested)
{
    const qsizetype mark = nested.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return nested;
    const QString query = withoutCredentials(nested.mid(mark + 1));
    // A query that held nothing but credentials takes its "?" with it.
    return nested.left(mark) + (query.isEmpty() ? QString() : QStringLiteral("?") + query);
}

QString withoutCredentials(const QString& encodedQuery)
{
    QStringList kept;
    for (const QString& piece : encodedQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        // Compared in decoded form, so "X%2DPlex%2DToken" is dropped too. A piece without "=" is
        // all key.
        const QString key = decoded(equals < 0 ? piece : piece.left(equals));
        if (isCredentialKey(key))
            continue;
        if (key == QLatin1String("url") && equals >= 0) {
            const QString nested = nestedUrlWithoutCredentials(decoded(piece.mid(equals + 1)));
            kept.append(piece.left(equals + 1) + QString::fromLatin1(encodeQueryComponent(nested)));
            continue;
        }
        // Other pieces keep their spelling and order, so the same parameters in another order give
        // another key.
        kept.append(piece);
    }
    return kept.join(QLatin1Char('&'));
}

} // namespace

QString urlCacheKey(const QString& url)
{
    const QUrl parsed(url);
    QString key = parsed.path(QUrl::FullyEncoded) + QStringLiteral("?")
        + withoutCredentials(parsed.query(QUrl::FullyEncoded));
    if (!key.startsWith(QLatin1Char('/')))
        key.prepend(QLatin1Char('/'));
    return key;
}

} // namespace velorin
