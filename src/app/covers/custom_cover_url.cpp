/*
 * Joins the custom cover API's address as plain text, encoding each value on its own.
 */
#include "app/covers/custom_cover_url.h"

#include <QUrl>

namespace velorin {

QString encodeUriComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

QString customCoverUrl(const QString& base, CoverType type, const QString& artist, const QString& album)
{
    if (base.isEmpty())
        return {};
    QString url = base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
    // Left raw, the "&" in an artist like "A&B" would start a new parameter; encoded it is A%26B.
    url += QStringLiteral("?artist=") + encodeUriComponent(artist);
    if (type == CoverType::album)
        url += QStringLiteral("&album=") + encodeUriComponent(album);
    return url;
}

} // namespace velorin
