/*
 * Translates between C++ values and the forms the tables store: slash-framed lists, ISO-style date
 * texts and underscore-joined row keys. The column functions read an SqlRow with type checks and
 * end in wrongType, which throws RowTypeError, when a value has another type. The required readers
 * throw for NULL or an absent column too, the optional ones return nullopt, and the OrEmpty and
 * OrZero ones build on those with a default.
 */
#include "database/row_values.h"

#include "model/date_helpers.h"

namespace velorin {
namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Bool counts as an integer; a double does not, even a whole one such as 3.0.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void wrongType(const QString& name, const QVariant& v, const char* expected)
{
    throw RowTypeError(QStringLiteral("column %1: expected %2, got %3")
                           .arg(name, QString::fromLatin1(expected), isNull(v) ? QStringLiteral("null") : QString::fromUtf8(v.typeName())));
}

// The decimal digits of a value >= 0, at least `width` of them.
void appendPadded(QByteArray& out, qint64 value, int width)
{
    // Digits come out last first and are then written backwards: 7 at width 3 gives "007". The do
    // loop makes 0 yield one digit, and 20 places hold the 19 digits of the largest qint64.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

} // namespace

QString toListText(const QStringList& items)
{
    return QLatin1Char('/') + items.join(QLatin1Char('/')) + QLatin1Char('/');
}

QStringList fromListText(const QVariant& value)
{
    if (isNull(value))
        return {};
    // "/Rock/Pop/" loses its outer slashes and splits into Rock and Pop.
    QString text = value.toString();
    if (text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    return text.split(QLatin1Char('/'));
}

void appendDateText(QByteArray& out, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const int year = date.year();
    // Years beyond four digits get a sign and at least six digits: 2024 stays "2024", 12024
    // becomes "+012024", and -5 becomes "-0005".
    const bool wide = year > 9999 || year < -9999;
    if (year < 0)
        out += '-';
    else if (wide)
        out += '+';
    appendPadded(out, qAbs(year), wide ? 6 : 4);
    // Each separator goes before its part, giving for example 2024-03-05T07:08:09.045Z in the end.
    const std::pair<char, int> parts[] = {{'-', date.month()},  {'-', date.day()},    {'T', time.hour()},
                                          {':', time.minute()}, {':', time.second()}};
    for (const auto& [separator, part] : parts) {
        out += separator;
        appendPadded(out, part, 2);
    }
    out += '.';
    appendPadded(out, time.msec(), 3);
    // QDateTime holds milliseconds only, so the optional microsecond digits never appear.
    if (value.timeSpec() == Qt::UTC)
        out += 'Z';
}

QString toDateText(const QDateTime& value)
{
    QByteArray text;
    // The text takes 24 characters for a four-digit year and 27 for a signed six-digit one, so the
    // buffer need not grow.
    text.reserve(32);
    appendDateText(text, value);
    return QString::fromLatin1(text);
}

QVariant dateValue(const std::optional<QDateTime>& value)
{
    // An invalid date is stored as NULL, like an absent one, and never reaches the formatting.
    return value && value->isValid() ? QVariant(toDateText(*value)) : QVariant();
}

std::optional<QDateTime> parseDateText(const QVariant& value)
{
    return parseDateTimeOrNull(isNull(value) ? QString() : value.toString());
}

QString rowKeyOf(const QString& serverType, const QString& serverId, const QString& sectionId, const QString& itemId)
{
    // The order of the parts is fixed, as stored keys are compared as whole texts: type, server,
    // section, item.
    return serverType + QLatin1Char('_') + serverId + QLatin1Char('_') + sectionId + QLatin1Char('_') + itemId;
}

namespace column {

QString requiredText(const SqlRow& row, const QString& name)
{
    const QVariant v = row.value(name);
    // An absent column gives an invalid variant, whose type is not QString, so this one test
    // covers it. Numbers are rejected, not converted.
    if (v.typeId() != QMetaType::QString)
        wrongType(name, v, "text");
    return v.toString();
}

std::optional<QString> optionalText(const SqlRow& row, const QString& name)
{
    const QVariant v = row.value(name);
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongType(name, v, "text");
    return v.toString();
}

QString textOrEmpty(const SqlRow& row, const QString& name)
{
    return optionalText(row, name).value_or(QString());
}

qint64 requiredInt(const SqlRow& row, const QString& name)
{
    const QVariant v = row.value(name);
    if (!isInteger(v))
        wrongType(name, v, "integer");
    return v.toLongLong();
}

std::optional<qint64> optionalInt(const SqlRow& row, const QString& name)
{
    const QVariant v = row.value(name);
    if (isNull(v))
        return std::nullopt;
    if (!isInteger(v))
        wrongType(name, v, "integer");
    return v.toLongLong();
}

qint64 intOrZero(const SqlRow& row, const QString& name)
{
    return optionalInt(row, name).value_or(0);
}

std::optional<double> optionalReal(const SqlRow& row, const QString& name)
{
    const QVariant v = row.value(name);
    if (isNull(v))
        return std::nullopt;
    // SQLite hands back a whole REAL value written as an integer literal as INTEGER.
    if (v.typeId() != QMetaType::Double && !isInteger(v))
        wrongType(name, v, "real");
    return v.toDouble();
}

double realOrZero(const SqlRow& row, const QString& name)
{
    return optionalReal(row, name).value_or(0.0);
}

} // namespace column

} // namespace velorin
