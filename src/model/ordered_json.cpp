/*
 * Writes a list of keys and values as JSON text or as a QJsonObject, and maps absent optional
 * values to null. The text is joined by hand to hold its order, with only the single keys and
 * values going through Qt's writer.
 */
#include "model/ordered_json.h"

#include "model/text_form.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velorin {

namespace {
// One value as JSON text, escaped by the codec itself.
QByteArray valueText(const QJsonValue& value)
{
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}
} // namespace

QByteArray orderedJsonText(const JsonFields& fields)
{
    QByteArray out = "{";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        // Keys take the same path as values, so quotes inside them are escaped too.
        out += valueText(fields[i].first);
        out += ':';
        // Only this level keeps its order; an object nested as a value is written with sorted
        // keys.
        out += valueText(fields[i].second);
    }
    out += '}';
    return out;
}

QJsonObject jsonObjectOf(const JsonFields& fields)
{
    QJsonObject object;
    // A key given twice keeps its last value here, while orderedJsonText() writes both.
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

QJsonValue jsonOf(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOf(const std::optional<qint64>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOf(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonOf(const std::optional<QDateTime>& value)
{
    // A date that is present but invalid becomes null as well.
    return value && value->isValid() ? QJsonValue(formatDateTimeIso(*value)) : QJsonValue(QJsonValue::Null);
}

} // namespace velorin
