/*
 * Formats byte counts and searches text by regular expression.
 */
#include "base/formatters.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace velorin {

QString formatFileSize(qint64 bytes, int decimals)
{
    static constexpr std::array<const char*, 5> units{" B", " KB", " MB", " GB", " TB"};
    if (bytes < 1)
        return QStringLiteral("0 B");
    // For 1536 bytes, 1536 / 1024 = 1 reaches power 1, so power becomes 1024 and e 1; 1 is below
    // 1024, so the loop stops and the value is 1.5 KB.
    int e = 0;
    qint64 power = 1;
    // Integer steps instead of log(): ln(2^50)/ln(1024) is not exactly 5 in floating point.
    while (e + 1 < int(units.size()) && bytes / 1024 >= power) {
        power *= 1024;
        ++e;
    }
    const double value = double(bytes) / double(power);
    return QString::number(value, 'f', qMax(0, decimals)) + QLatin1String(units[size_t(e)]);
}

bool matchesPattern(const QString& pattern, const QString& text)
{
    if (text.isEmpty())
        return false;
    const QRegularExpression re(pattern);
    return re.isValid() && re.match(text).hasMatch();
}

bool isIpv4Address(const QString& text)
{
    static const QString ipv4 =
        QStringLiteral(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))");
    return matchesPattern(ipv4, text);
}

} // namespace velorin
