/*
 * Reads typed values out of JSON objects and turns values back into JSON. An absent or null key
 * gives the fallback or none, or a ReadError in the required forms, while a present value of the
 * wrong type ends in fail(). The fallback forms other than boolean() delegate to the optional
 * ones, which check the type. Secrets pass through SecretBox: optionalSecret() opens them and
 * secretValue() protects them unless the form is JsonForm::memory, so the box has to be open
 * before a non-empty secret is written in another form.
 */
#include "settings/settings_fields.h"

#include "base/logging.h"
#include "settings/secret_box.h"

#include <cmath>

namespace velorin::jsonfield {
namespace {

// The message names the key and the expected type but not the value, so the content of a secret
// field does not end up in it.
[[noreturn]] void fail(const QString& key, const char* expected)
{
    throw ReadError("\"" + key + "\": expected " + QString::fromLatin1(expected));
}

// Whole numbers up to 2^53 are exact in a JSON double.
bool asWholeNumber(const QJsonValue& v, qint64& out)
{
    // On failure `out` is left untouched, so callers must test the result. 4.0 gives 4; 4.5 and
    // the text "4" are refused.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > 9007199254740992.0)
        return false;
    out = static_cast<qint64>(d);
    return true;
}

} // namespace

bool isAbsent(const QJsonObject& o, const QString& key)
{
    // A missing key reads as undefined. Treating null the same way lets the nulls written by
    // orNull() read back as none.
    const QJsonValue v = o.value(key);
    return v.isUndefined() || v.isNull();
}

bool boolean(const QJsonObject& o, const QString& key, bool fallback)
{
    if (isAbsent(o, key))
        return fallback;
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        fail(key, "a boolean");
    return v.toBool();
}

std::optional<bool> optionalBoolean(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    // The fallback is never used here, since absence has been dealt with above.
    return boolean(o, key, false);
}

qint64 integer(const QJsonObject& o, const QString& key, qint64 fallback)
{
    return optionalInteger(o, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    qint64 n = 0;
    if (!asWholeNumber(o.value(key), n))
        fail(key, "an integer");
    return n;
}

double real(const QJsonObject& o, const QString& key, double fallback)
{
    return optionalReal(o, key).value_or(fallback);
}

std::optional<double> optionalReal(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        fail(key, "a number");
    return v.toDouble();
}

QString text(const QJsonObject& o, const QString& key, const QString& fallback)
{
    return optionalText(o, key).value_or(fallback);
}

std::optional<QString> optionalText(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isString())
        fail(key, "a text");
    return v.toString();
}

std::optional<QStringList> optionalTextList(const QJsonObject& o, const QString& key)
{
    const auto array = optionalArray(o, key);
    if (!array)
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : *array) {
        // One item of another type, null included, rejects the whole list. An empty array gives an
        // empty list, not none.
        if (!item.isString())
            fail(key, "a list of texts");
        out << item.toString();
    }
    return out;
}

QJsonObject object(const QJsonObject& o, const QString& key)
{
    // An absent section becomes an empty object, so a nested reader finds no keys and uses its own
    // defaults.
    return optionalObject(o, key).value_or(QJsonObject());
}

std::optional<QJsonObject> optionalObject(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isObject())
        fail(key, "an object");
    return v.toObject();
}

std::optional<QJsonArray> optionalArray(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        return std::nullopt;
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        fail(key, "a list");
    return v.toArray();
}

bool requiredBoolean(const QJsonObject& o, const QString& key)
{
    // Without this check boolean() would quietly turn a missing key into false.
    if (isAbsent(o, key))
        fail(key, "a boolean");
    return boolean(o, key, false);
}

qint64 requiredInteger(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        fail(key, "an integer");
    return integer(o, key, 0);
}

QString requiredText(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        fail(key, "a text");
    return text(o, key);
}

QDateTime requiredTime(const QJsonObject& o, const QString& key)
{
    // Stored as milliseconds since the epoch, the form timeValue() writes. The instant survives
    // the round trip but the original time zone does not.
    return QDateTime::fromMSecsSinceEpoch(requiredInteger(o, key)).toLocalTime();
}

qint64 enumIndexValue(const QJsonObject& o, const QString& key, qint64 fallback, int count)
{
    const qint64 index = integer(o, key, fallback);
    // The fallback passes through this check too. With a count of 6, indexes 0 to 5 are accepted
    // and 6 throws.
    if (index < 0 || index >= count)
        throw ReadError("\"" + key + "\": index " + QString::number(index) + " out of range");
    return index;
}

std::optional<QString> optionalSecret(const QJsonObject& o, const QString& key)
{
    const auto stored = optionalText(o, key);
    if (!stored)
        return std::nullopt;
    // A value that does not open costs only this field, and the remaining settings still load. A
    // stored value that is not a text has already thrown ReadError above, outside the try.
    try {
        return SecretBox::instance().unprotect(*stored);
    } catch (const SecretBoxError& e) {
        logWarning(QStringLiteral("已保存的密文无法解开，字段 %1 已清空: %2").arg(key, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QString secret(const QJsonObject& o, const QString& key, const QString& fallback)
{
    return optionalSecret(o, key).value_or(fallback);
}

QString requiredSecret(const QJsonObject& o, const QString& key)
{
    // Called only for its exception: the key must be present and hold a text. A text that is there
    // but does not open gives the default fallback instead of an error.
    requiredText(o, key);
    return secret(o, key);
}

// None is written as an explicit null rather than left out, so the key stays in the object.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue orNull(const std::optional<QStringList>& v)
{
    return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue();
}

QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

QJsonValue timeValue(const QDateTime& t)
{
    return QJsonValue(t.toMSecsSinceEpoch());
}

QJsonValue secretValue(const QString& v, JsonForm form)
{
    // An empty text is stored as it is, which needs no open box; having no prefix, it comes back
    // unchanged from unprotect(). Otherwise protect() throws SecretBoxError while the box is
    // closed.
    if (form == JsonForm::memory || v.isEmpty())
        return v;
    return SecretBox::instance().protect(v);
}

QJsonValue secretValue(const std::optional<QString>& v, JsonForm form)
{
    // None becomes null and so stays distinct from an empty text.
    return v ? secretValue(*v, form) : QJsonValue();
}

} // namespace velorin::jsonfield
