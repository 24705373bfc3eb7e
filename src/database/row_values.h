#pragma once

#include "database/sqlite_connection.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace velorin {

// A result map that does not fit a row type: a required column missing or NULL, or a value of
// another type than the column holds.
class RowTypeError : public std::runtime_error {
public:
    explicit RowTypeError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// "/A/B/"; an empty list gives "//".
QString toListText(const QStringList& items);
// Drops the first and last character (when there are at least two) and splits at "/".
// An absent value reads as the empty list.
QStringList fromListText(const QVariant& value);

// The date text of every date column: "yyyy-MM-ddTHH:mm:ss.mmm", "Z" only for UTC values.
QString toDateText(const QDateTime& value);
// The same text appended to `out` (it is ASCII, so also UTF-8).
void appendDateText(QByteArray& out, const QDateTime& value);
QVariant dateValue(const std::optional<QDateTime>& value);
// A stored date text back as local time; NULL, missing or unreadable text gives absent.
std::optional<QDateTime> parseDateText(const QVariant& value);

// The key of a library row: server type, server id, section id and item id joined with "_".
QString rowKeyOf(const QString& serverType, const QString& serverId, const QString& sectionId, const QString& itemId);

// Absent values are written as NULL.
template <class T>
QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

namespace column {
QString requiredText(const SqlRow& row, const QString& name);
std::optional<QString> optionalText(const SqlRow& row, const QString& name);
// NULL or missing reads as the empty text; another type fails.
QString textOrEmpty(const SqlRow& row, const QString& name);
qint64 requiredInt(const SqlRow& row, const QString& name);
std::optional<qint64> optionalInt(const SqlRow& row, const QString& name);
qint64 intOrZero(const SqlRow& row, const QString& name);
std::optional<double> optionalReal(const SqlRow& row, const QString& name);
double realOrZero(const SqlRow& row, const QString& name);
} // namespace column

} // namespace velorin
