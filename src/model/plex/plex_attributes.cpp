/*
 * Reads the attributes of an XML element as text, flags, numbers and lists. The readers differ in
 * how they treat a missing or malformed value: some throw, some report absence and some fall back
 * to zero or empty.
 */
#include "model/plex/plex_attributes.h"

#include "model/read_error.h"

#include <algorithm>
#include <cmath>

namespace velorin::plexattr {

namespace {

QString valueOr(const XmlNode& element, const char* name, const char* defaultText)
{
    // The default replaces only a missing attribute; an empty one stays empty and then fails to
    // parse as a number.
    return element.attribute(QLatin1String(name)).value_or(QString::fromLatin1(defaultText));
}

std::optional<qint64> decimal(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

QString text(const XmlNode& element, const char* name)
{
    return element.attribute(QLatin1String(name)).value_or(QString());
}

std::optional<QString> optional(const XmlNode& element, const char* name)
{
    return element.attribute(QLatin1String(name));
}

bool flag(const XmlNode& element, const char* name)
{
    // Only the exact text "1" is true; "true" and a missing attribute give false.
    return element.attribute(QLatin1String(name)) == QStringLiteral("1");
}

qint64 integer(const XmlNode& element, const char* name, const char* defaultText)
{
    const QString value = valueOr(element, name, defaultText);
    const auto parsed = decimal(value);
    if (!parsed)
        throw ReadError(QStringLiteral("Invalid radix-10 number (attribute \"%1\"): %2")
                            .arg(QLatin1String(name), value.left(64)));
    return *parsed;
}

std::optional<qint64> integerOrAbsent(const XmlNode& element, const char* name, const char* defaultText)
{
    return decimal(valueOr(element, name, defaultText));
}

double realOrZero(const XmlNode& element, const char* name, const char* defaultText)
{
    bool ok = false;
    const double value = valueOr(element, name, defaultText).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QStringList list(const XmlNode& element, const char* name)
{
    const auto value = element.attribute(QLatin1String(name));
    // An empty attribute gives one empty entry, not an empty list, because split() keeps empty
    // parts.
    return value ? value->split(QLatin1Char(',')) : QStringList();
}

qint64 truncated(double value)
{
    constexpr double kLimit = 9.0e15;
    if (!std::isfinite(value))
        return 0;
    // Clamped before the cast, since converting a double beyond the qint64 range is undefined:
    // -2.7 gives -2, and 1e20 gives 9000000000000000.
    return static_cast<qint64>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

} // namespace velorin::plexattr
