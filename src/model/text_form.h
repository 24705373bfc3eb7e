#pragma once

#include "model/enum_meta.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <optional>
#include <type_traits>

namespace velorin {

// Shortest round-trip form with at least one fractional digit: "0.0", "1.5", "123.0".
QString formatRealText(double value);

// "yyyy-MM-dd HH:mm:ss.mmm" (microseconds would follow when not zero; QDateTime holds
// milliseconds), then "Z" for UTC values.
QString formatDateTimeText(const QDateTime& value);

// ISO-8601 with "T", milliseconds and "Z" for UTC values: the JSON form of a date-time.
QString formatDateTimeIso(const QDateTime& value);

template <typename T>
QString displayText(const T& value);

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<QList<T>> : std::true_type {};
} // namespace detail

// The log text of one value: absent as "null", booleans "true"/"false", reals with a fractional
// digit, date-times as formatDateTimeText, enums as "Enum.value", lists as "[a, b]".
template <typename T>
QString displayText(const T& value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_convertible_v<T, const char*>)
        return QString::fromUtf8(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_integral_v<T>)
        return QString::number(value);
    else if constexpr (std::is_floating_point_v<T>)
        return formatRealText(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, QDateTime>)
        return value.isValid() ? formatDateTimeText(value) : QStringLiteral("null");
    else if constexpr (MetaEnum<T>)
        return enumText(value);
    else if constexpr (detail::IsOptional<T>::value)
        return value ? displayText(*value) : QStringLiteral("null");
    else if constexpr (std::is_same_v<T, QStringList> || detail::IsList<T>::value) {
        QStringList parts;
        for (const auto& v : value)
            parts << displayText(v);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    } else if constexpr (std::is_same_v<T, QVariant>) {
        if (value.isNull())
            return QStringLiteral("null");
        if (value.typeId() == QMetaType::QVariantList)
            return displayText(value.toList());
        if (value.typeId() == QMetaType::Bool)
            return displayText(value.toBool());
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return displayText(value.toDouble());
        if (value.typeId() == QMetaType::QDateTime)
            return displayText(value.toDateTime());
        return value.toString();
    } else if constexpr (requires { { value.toString() } -> std::convertible_to<QString>; })
        return value.toString();
    else
        static_assert(sizeof(T) == 0, "no text form for this type");
}

// Builds "Name{a: 1, b: x}" forms.
class TextForm {
public:
    TextForm(QString open, QString close) : m_open(std::move(open)), m_close(std::move(close)) {}

    template <typename T>
    TextForm& add(const char* name, const T& value)
    {
        m_parts << QString::fromLatin1(name) + QStringLiteral(": ") + displayText(value);
        return *this;
    }
    // A list printed joined with "/".
    TextForm& addJoined(const char* name, const QStringList& values)
    {
        m_parts << QString::fromLatin1(name) + QStringLiteral(": ") + values.join(u'/');
        return *this;
    }
    QString text() const { return m_open + m_parts.join(QStringLiteral(", ")) + m_close; }

private:
    QString m_open;
    QString m_close;
    QStringList m_parts;
};

} // namespace velorin
