#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velorin {

using JsonFields = QList<QPair<QString, QJsonValue>>;

// Compact JSON text of an object whose keys keep the given order (QJsonObject sorts them).
QByteArray orderedJsonText(const JsonFields& fields);

QJsonObject jsonObjectOf(const JsonFields& fields);

// JSON values of optional fields: null when absent.
QJsonValue jsonOf(const std::optional<QString>& value);
QJsonValue jsonOf(const std::optional<qint64>& value);
QJsonValue jsonOf(const std::optional<double>& value);
// Date-times as ISO-8601 text (formatDateTimeIso), null when absent.
QJsonValue jsonOf(const std::optional<QDateTime>& value);

} // namespace velorin
