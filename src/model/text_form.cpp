#include "model/text_form.h"

#include <cmath>

namespace velorin {

QString formatRealText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    const bool fixed = std::fabs(value) < 1e21 && (value == 0.0 || std::fabs(value) >= 1e-6);
    QString text = QString::number(value, fixed ? 'f' : 'g', QLocale::FloatingPointShortest);
    if (fixed && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

namespace {
QString formatWith(const QDateTime& value, QLatin1String separator)
{
    QString text = value.toString(QStringLiteral("yyyy-MM-dd")) + separator +
                   value.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (value.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}
} // namespace

QString formatDateTimeText(const QDateTime& value)
{
    return formatWith(value, QLatin1String(" "));
}

QString formatDateTimeIso(const QDateTime& value)
{
    return formatWith(value, QLatin1String("T"));
}

} // namespace velorin
