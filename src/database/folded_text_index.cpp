/*
 * Answers substring searches over some text columns of a table from memory. build reads the table
 * in rowid order into one buffer, where m_rowStarts and m_rowIds tell which bytes belong to which
 * row. refresh reads changed rows again into m_stale and m_changed, which rowsContaining consults
 * beside the buffer until repack merges them in. A needle has to pass canSearch first, because the
 * search relies on it holding no column mark.
 */
#include "database/folded_text_index.h"

#include "database/sqlite_connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace velorin {

namespace {

// Stands before each value, so that no hit runs across two columns or rows: "ab" and "cd" are
// packed with a mark between them and "bc" is not found.
constexpr char kColumnMark = '\x01';
// Changed rows kept apart from the packed buffer before it is packed again.
constexpr qsizetype kMaxApart = 2048;

// Sets bit 0x20 of A to Z only: 0x41 becomes 0x61. The bytes of multi-byte UTF-8 characters lie
// outside that range and stay as they are.
inline char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}

// Appends the current row's folded columns (from column 1 on) to `text` at `used`.
void appendFolded(const SqliteStatement& statement, int columns, QByteArray& text, qsizetype& used)
{
    for (int i = 1; i <= columns; ++i) {
        const std::string_view value = statement.columnUtf8(i);
        if (!value.data())
            continue;
        const qsizetype needed = used + 1 + qsizetype(value.size());
        // At least doubles the buffer, so appending many rows does not copy it each time. The text
        // ends at `used`, not at the buffer's size, which is why callers truncate afterwards.
        if (needed > text.size())
            text.resize(std::max(needed, text.size() * 2));
        char* out = text.data() + used;
        *out++ = kColumnMark;
        std::transform(value.begin(), value.end(), out, foldAscii);
        used = needed;
    }
}

} // namespace

QString FoldedTextIndex::selectSql() const
{
    // The names are ours, never outside input.
    return QStringLiteral("SELECT rowid, ") + m_columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m_table;
}

std::unique_ptr<FoldedTextIndex> FoldedTextIndex::build(SqliteConnection& db, const QString& table, const QStringList& columns)
{
    std::unique_ptr<FoldedTextIndex> index(new FoldedTextIndex(table, columns));
    SqliteStatement& statement = db.cached(index->selectSql() + QStringLiteral(" ORDER BY rowid"));
    statement.bind({});
    QByteArray& text = index->m_text;
    text.reserve(1 << 20);
    qsizetype used = 0;
    while (statement.step()) {
        index->m_rowIds.append(statement.columnInt64(0));
        index->m_rowStarts.append(used);
        appendFolded(statement, int(columns.size()), text, used);
    }
    text.truncate(used);
    statement.reset();
    // One start more than there are rows: row i ends where i + 1 starts, and this closes the last
    // one.
    index->m_rowStarts.append(index->m_text.size());
    return index;
}

void FoldedTextIndex::refresh(SqliteConnection& db, const QSet<qint64>& rows)
{
    SqliteStatement& statement = db.cached(selectSql() + QStringLiteral(" WHERE rowid = ?"));
    for (const qint64 row : rows) {
        // Marked even when the row is new or deleted; an id the buffer does not hold does no harm
        // here. The packed text is ignored from now on, and m_changed alone says what the row
        // holds.
        m_stale.insert(row);
        statement.bind({row});
        if (statement.step()) {
            QByteArray text;
            qsizetype used = 0;
            appendFolded(statement, int(m_columns.size()), text, used);
            text.truncate(used);
            m_changed[row] = std::move(text);
        } else {
            m_changed.erase(row);
        }
        statement.reset();
    }
    if (qsizetype(m_stale.size()) > kMaxApart)
        repack();
}

// Merges two sequences sorted by rowid, the packed rows and m_changed, leaving out stale packed
// rows. With 1, 3, 5 packed, 3 changed and 4 added, 1 is copied, the old 3 is skipped, then the
// new 3 and 4 go in before 5. The rowid order must hold, since rowsContaining returns packed hits
// unsorted when nothing has changed.
void FoldedTextIndex::repack()
{
    QByteArray text;
    text.reserve(m_text.size());
    QList<qint64> ids;
    QList<qsizetype> starts;
    ids.reserve(m_rowIds.size() + qsizetype(m_changed.size()));
    starts.reserve(ids.capacity() + 1);
    auto changed = m_changed.cbegin();
    auto addChanged = [&] {
        ids.append(changed->first);
        starts.append(text.size());
        text += changed->second;
        ++changed;
    };
    for (qsizetype i = 0; i < m_rowIds.size(); ++i) {
        const qint64 id = m_rowIds[i];
        while (changed != m_changed.cend() && changed->first < id)
            addChanged();
        if (m_stale.contains(id))
            continue;
        ids.append(id);
        starts.append(text.size());
        text.append(m_text.constData() + m_rowStarts[i], m_rowStarts[i + 1] - m_rowStarts[i]);
    }
    while (changed != m_changed.cend())
        addChanged();
    starts.append(text.size());
    m_text = std::move(text);
    m_rowIds = std::move(ids);
    m_rowStarts = std::move(starts);
    m_stale.clear();
    m_changed.clear();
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
    // The searcher keeps iterators into `folded`, which must therefore stay unchanged until the
    // last search below.
    const std::boyer_moore_horspool_searcher searcher(folded.cbegin(), folded.cend());
    auto from = text.begin();
    while (from != text.end()) {
        const auto hit = std::search(from, text.end(), searcher);
        if (hit == text.end())
            break;
        // The needle holds no column mark, so a hit lies inside one column of one row.
        const qsizetype offset = hit - text.begin();
        // Finds the first start beyond the hit; the row before it holds the hit. With starts 0, 5,
        // 5, 9 a hit at 5 gives 9 and so row 2, passing over row 1, which is empty because all its
        // columns are NULL.
        const auto next = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), offset);
        const qsizetype row = (next - m_rowStarts.begin()) - 1;
        if (!m_stale.contains(m_rowIds[row]))
            rows.append(m_rowIds[row]);
        // Goes on at the next row, so a row with several hits is listed once.
        from = text.begin() + *next;
    }
    if (m_changed.empty())
        return rows;
    for (const auto& [id, rowText] : m_changed) {
        const std::string_view view(rowText.constData(), size_t(rowText.size()));
        if (std::search(view.begin(), view.end(), searcher) != view.end())
            rows.append(id);
    }
    // Changed rows were added after the packed ones, so the ids need sorting again.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace velorin
