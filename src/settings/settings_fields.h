#pragma once

#include "model/enum_meta.h"
#include "model/read_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace velorin {

// Which JSON form a record with secrets is written in.
enum class JsonForm {
    memory,  // plain values, for other parts of the program (device transfer)
    stored,  // secrets protected by the SecretBox, for the preference store
};

// Readers of one field of a stored JSON object. A missing key or JSON null gives the default
// (or none); a value of another type throws ReadError naming the key (a stored record that cannot be read).
// Any JSON number is accepted where a real is expected (Qt writes 16.0 as 16).
namespace jsonfield {

bool isAbsent(const QJsonObject& o, const QString& key);

bool boolean(const QJsonObject& o, const QString& key, bool fallback);
std::optional<bool> optionalBoolean(const QJsonObject& o, const QString& key);
qint64 integer(const QJsonObject& o, const QString& key, qint64 fallback);
std::optional<qint64> optionalInteger(const QJsonObject& o, const QString& key);
double real(const QJsonObject& o, const QString& key, double fallback);
std::optional<double> optionalReal(const QJsonObject& o, const QString& key);
QString text(const QJsonObject& o, const QString& key, const QString& fallback = {});
std::optional<QString> optionalText(const QJsonObject& o, const QString& key);
std::optional<QStringList> optionalTextList(const QJsonObject& o, const QString& key);
QJsonObject object(const QJsonObject& o, const QString& key);
std::optional<QJsonObject> optionalObject(const QJsonObject& o, const QString& key);
std::optional<QJsonArray> optionalArray(const QJsonObject& o, const QString& key);

// Required keys: absent or null throws as well.
bool requiredBoolean(const QJsonObject& o, const QString& key);
qint64 requiredInteger(const QJsonObject& o, const QString& key);
QString requiredText(const QJsonObject& o, const QString& key);
// Milliseconds since the epoch, read back as local time.
QDateTime requiredTime(const QJsonObject& o, const QString& key);

// An enumeration stored as its index.
qint64 enumIndexValue(const QJsonObject& o, const QString& key, qint64 fallback, int count);
template <MetaEnum E>
E enumValue(const QJsonObject& o, const QString& key, E fallback)
{
    return static_cast<E>(enumIndexValue(o, key, enumIndex(fallback), enumCount<E>()));
}
template <MetaEnum E>
E requiredEnum(const QJsonObject& o, const QString& key)
{
    if (isAbsent(o, key))
        throw ReadError("missing \"" + key + "\"");
    return static_cast<E>(enumIndexValue(o, key, 0, enumCount<E>()));
}

// A text that may be protected by the SecretBox. A protected value that does not open is logged
// (by key only) and read as none, so one lost key never makes the whole record unreadable.
std::optional<QString> optionalSecret(const QJsonObject& o, const QString& key);
QString secret(const QJsonObject& o, const QString& key, const QString& fallback = {});
QString requiredSecret(const QJsonObject& o, const QString& key);

// Writers.
QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<double>& v);
QJsonValue orNull(const std::optional<qint64>& v);
QJsonValue orNull(const std::optional<QStringList>& v);
QJsonValue orNull(const std::optional<bool>& v);
QJsonValue timeValue(const QDateTime& t);  // milliseconds since the epoch
// The secret as it is written in `form`; none stays null.
QJsonValue secretValue(const std::optional<QString>& v, JsonForm form);
QJsonValue secretValue(const QString& v, JsonForm form);

} // namespace jsonfield
} // namespace velorin
