#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <optional>

namespace velorin {

// Query answers remembered per statement and arguments while the connection has changed no
// row. A list page asks for the same section count (or, in random order, the same row set) on
// every page; scanning 100,000 rows each time costs more than the page itself.
template <class Value>
class ChangeStampedCache {
public:
    explicit ChangeStampedCache(qsizetype maxEntries)
        : m_maxEntries(maxEntries)
    {
    }

    // `changeStamp` is the connection's running total of changed rows.
    std::optional<Value> find(const QString& sql, const QVariantList& args, qint64 changeStamp)
    {
        resetTo(changeStamp);
        const auto it = m_values.constFind(keyOf(sql, args));
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }

    void store(const QString& sql, const QVariantList& args, qint64 changeStamp, Value value)
    {
        resetTo(changeStamp);
        if (m_values.size() >= m_maxEntries)
            m_values.clear();
        m_values.insert(keyOf(sql, args), std::move(value));
    }

private:
    static QString keyOf(const QString& sql, const QVariantList& args)
    {
        // The type is part of the key: 1 and "1" compare differently in SQL.
        QString key = sql;
        for (const QVariant& arg : args) {
            key += QChar(0x1f);
            key += arg.isNull() ? QStringLiteral("null") : QString::fromUtf8(arg.typeName());
            key += QChar(0x1e);
            key += arg.toString();
        }
        return key;
    }

    void resetTo(qint64 changeStamp)
    {
        if (changeStamp != m_stamp) {
            m_values.clear();
            m_stamp = changeStamp;
        }
    }

    qsizetype m_maxEntries;
    qint64 m_stamp = -1;
    QHash<QString, Value> m_values;
};

} // namespace velorin
