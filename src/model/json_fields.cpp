/*
 * Reads typed values out of parsed JSON and refuses to convert between types: a number in a text
 * field is an error, not a string. The accessors starting with opt give an empty optional for an
 * absent or null key, while their plain counterparts throw for both; a wrong type throws in either
 * kind. Integers go through toInteger and type failures through typeError, so the messages look
 * alike. textForm, realFromText and tryRealFromText are the lenient exceptions. parseDocument
 * supplies the top-level value.
 */
#include "model/json_fields.h"

#include "model/read_error.h"

#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace velorin::json {

namespace {

QString typeName(const QJsonValue& v)
{
    // An absent key reads as Undefined and is reported as Null, so messages do not tell it from an
    // explicit null.
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("Null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("num");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::Object: return QStringLiteral("Map");
    case QJsonValue::Undefined: return QStringLiteral("Null");
    }
    return QStringLiteral("unknown");
}

// Being noreturn lets callers go straight on to the conversion after the check.
[[noreturn]] void typeError(const QJsonValue& v, QLatin1String key, const char* expected)
{
    throw ReadError(QStringLiteral("type '%1' is not a subtype of type '%2' (key \"%3\")")
                        .arg(typeName(v), QLatin1String(expected), key));
}

bool isIntegerValue(const QJsonValue& v)
{
    // QJsonValue reports every number as Double; the variant type tells whether it is held as a
    // 64-bit integer. So 3.5 is no integer here and is refused rather than cut to 3.
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

std::optional<QString> optText(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        typeError(v, key, "String?");
    return v.toString();
}

QString text(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    // A missing key gives an Undefined value, which is not a string and so fails here too; an
    // empty string passes.
    if (!v.isString())
        typeError(v, key, "String");
    return v.toString();
}

qint64 toInteger(const QJsonValue& value, QLatin1String what)
{
    if (!isIntegerValue(value))
        typeError(value, what, "int");
    return value.toVariant().toLongLong();
}

std::optional<qint64> optInt(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return toInteger(v, key);
}

qint64 integer(const QJsonObject& object, QLatin1String key)
{
    return toInteger(object.value(key), key);
}

std::optional<bool> optBool(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        typeError(v, key, "bool?");
    return v.toBool();
}

bool boolean(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isBool())
        typeError(v, key, "bool");
    return v.toBool();
}

std::optional<QJsonObject> optObject(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isObject())
        typeError(v, key, "Map?");
    return v.toObject();
}

QJsonObject object(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        typeError(v, key, "Map");
    return v.toObject();
}

std::optional<QJsonArray> optArray(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue v = object.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isArray())
        typeError(v, key, "List?");
    return v.toArray();
}

QString textForm(const QJsonValue& value)
{
    // Accepts every type, at a loss: an absent value, a JSON null and the string "null" all give
    // the same text.
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return value.toVariant().toString();
    case QJsonValue::Array:
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    default: return QStringLiteral("null");
    }
}

std::optional<double> tryRealFromText(const QJsonValue& value)
{
    double result = 0;
    if (value.isDouble()) {
        result = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // Surrounding white space is allowed, so " 4.5 " gives 4.5.
        result = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

double realFromText(const QJsonValue& value, QLatin1String what)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double result = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return result;
        // The quoted text is cut to 64 characters to keep a long value out of the message.
        throw ReadError(QStringLiteral("Invalid double: ") + value.toString().left(64) + QStringLiteral(" (key \"") +
                        what + QStringLiteral("\")"));
    }
    // Other values read through their text form, which is never a number ("null", "true", ...).
    throw ReadError(QStringLiteral("Invalid double: ") + typeName(value) + QStringLiteral(" (key \"") + what +
                    QStringLiteral("\")"));
}

qint64 truncateToInteger(double value, QLatin1String what)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The range must be checked before the cast, as casting a value that does not fit is undefined
    // behaviour. NaN fails both comparisons, so isfinite has to catch it. The lower bound -2^63
    // itself fits, hence the strict comparison there.
    if (!std::isfinite(value) || value >= limit || value < -limit)
        throw ReadError(QStringLiteral("Unsupported operation: number out of range (key \"") + what +
                        QStringLiteral("\")"));
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<qint64>(std::trunc(value));
}

QJsonValue parseDocument(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw ReadError(QStringLiteral("Malformed JSON: ") + error.errorString());
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    throw ReadError(QStringLiteral("Malformed JSON"));
}

} // namespace velorin::json
