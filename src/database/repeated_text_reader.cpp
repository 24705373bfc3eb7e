/*
 * Keeps the last UTF-8 bytes and decoded string per slot, so a repeat costs one byte comparison.
 */
#include "database/repeated_text_reader.h"

#include <string_view>

namespace velorin {

RepeatedTextReader::RepeatedTextReader(int slotCount)
    : m_lastUtf8(slotCount), m_lastText(slotCount)
{
}

QString RepeatedTextReader::text(const SqliteStatement& statement, int column, int slot)
{
    const std::string_view utf8 = statement.columnUtf8(column);
    QByteArray& last = m_lastUtf8[slot];
    QString& lastText = m_lastText[slot];
    // A null string marks an unused slot, whose empty bytes would otherwise match an empty first
    // value.
    if (!lastText.isNull() && std::string_view(last.constData(), size_t(last.size())) == utf8)
        return lastText;
    last = QByteArray(utf8.data(), qsizetype(utf8.size()));
    lastText = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return lastText;
}

} // namespace velorin
