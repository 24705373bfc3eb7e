#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velorin::json {

// Typed reads of one key of a reply object. Optional reads give absent for a missing or null
// value; required reads refuse those. A value of another JSON type throws ReadError.
std::optional<QString> optText(const QJsonObject& object, QLatin1String key);
QString text(const QJsonObject& object, QLatin1String key);
std::optional<qint64> optInt(const QJsonObject& object, QLatin1String key);
qint64 integer(const QJsonObject& object, QLatin1String key);
std::optional<bool> optBool(const QJsonObject& object, QLatin1String key);
bool boolean(const QJsonObject& object, QLatin1String key);
std::optional<QJsonObject> optObject(const QJsonObject& object, QLatin1String key);
QJsonObject object(const QJsonObject& object, QLatin1String key);
std::optional<QJsonArray> optArray(const QJsonObject& object, QLatin1String key);

// The text form of a value: texts as they are, "null" for an absent value, numbers and
// booleans as printed.
QString textForm(const QJsonValue& value);

// A JSON integer (no fraction, within 64 bits); anything else throws ReadError naming `what`.
qint64 toInteger(const QJsonValue& value, QLatin1String what);

// "Real from text": a number, or a text holding one. Anything else (absent included) throws ReadError.
double realFromText(const QJsonValue& value, QLatin1String what);
// The same, absent for anything that does not read as a finite number.
std::optional<double> tryRealFromText(const QJsonValue& value);

// Truncates toward zero; throws ReadError for values that do not fit 64 bits (or NaN).
qint64 truncateToInteger(double value, QLatin1String what);

// Parses a whole JSON document; throws ReadError with the parser's message when malformed.
QJsonValue parseDocument(const QByteArray& data);

} // namespace velorin::json
