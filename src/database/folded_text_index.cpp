#include "database/folded_text_index.h"

#include "database/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace velorin {

namespace {

constexpr char kColumnMark = '\x01';

inline char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}

} // namespace

std::shared_ptr<const FoldedTextIndex> FoldedTextIndex::build(SqliteConnection& db, const QString& table, const QStringList& columns)
{
    auto index = std::make_shared<FoldedTextIndex>();
    // The names are ours, never outside input.
    SqliteStatement& statement = db.cached(QStringLiteral("SELECT rowid, ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY rowid"));
    statement.bind({});
    QByteArray& text = index->m_text;
    text.reserve(1 << 20);
    qsizetype used = 0;
    while (statement.step()) {
        index->m_rowIds.append(statement.columnInt64(0));
        index->m_rowStarts.append(used);
        for (int i = 1; i <= columns.size(); ++i) {
            const std::string_view value = statement.columnUtf8(i);
            if (!value.data())
                continue;
            const qsizetype needed = used + 1 + qsizetype(value.size());
            if (needed > text.size())
                text.resize(std::max(needed, text.size() * 2));
            char* out = text.data() + used;
            *out++ = kColumnMark;
            std::transform(value.begin(), value.end(), out, foldAscii);
            used = needed;
        }
    }
    text.truncate(used);
    statement.reset();
    index->m_rowStarts.append(index->m_text.size());
    return index;
}

bool FoldedTextIndex::canSearch(const QString& needle)
{
    if (needle.isEmpty())
        return false;
    return std::none_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() == 0 || c.unicode() == u'\x01'; });
}

QList<qint64> FoldedTextIndex::rowsContaining(const QString& needle) const
{
    QByteArray folded = needle.toUtf8();
    for (char& c : folded)
        c = foldAscii(c);
    QList<qint64> rows;
    const std::string_view text(m_text.constData(), size_t(m_text.size()));
    const std::boyer_moore_horspool_searcher searcher(folded.cbegin(), folded.cend());
    auto from = text.begin();
    while (from != text.end()) {
        const auto hit = std::search(from, text.end(), searcher);
        if (hit == text.end())
            break;
        // The needle holds no column mark, so a hit lies inside one column of one row.
        const qsizetype offset = hit - text.begin();
        const auto next = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), offset);
        const qsizetype row = (next - m_rowStarts.begin()) - 1;
        rows.append(m_rowIds[row]);
        from = text.begin() + *next;
    }
    return rows;
}

} // namespace velorin
