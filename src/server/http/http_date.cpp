/*
 * Converts between HTTP date text and QDateTime through one fixed pattern in the C locale, so day
 * and month names stay English.
 */
#include "server/http/http_date.h"

#include <QLocale>

namespace velorin {

namespace {

const QString kFormat = QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'");

} // namespace

std::optional<QDateTime> parseHttpDate(const QByteArray& text)
{
    const QDateTime read = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()), kFormat);
    if (!read.isValid())
        return std::nullopt;
    // 'GMT' is quoted literal text in the pattern, so the zone is set here: 08:49:37 stays
    // 08:49:37, now in UTC.
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

QByteArray formatHttpDate(const QDateTime& moment)
{
    return QLocale::c().toString(moment.toUTC(), kFormat).toLatin1();
}

} // namespace velorin
