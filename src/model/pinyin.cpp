/*
 * Finds the reading of UTF-16 units in a generated table and builds the short, full and sort-key
 * forms of a text from the syllables. Each lookup that gets past the first check is a binary
 * search, so the table must stay sorted by code.
 */
#include "model/pinyin.h"

#include "model/pinyin_table.h"

#include <algorithm>
#include <cstring>

namespace velorin {

namespace {

const pinyin_data::Entry* findEntry(char16_t unit)
{
    // Latin text, the most common, never reaches the table's search.
    if (pinyin_data::kEntryCount == 0 || unit < pinyin_data::kEntries[0].code)
        return nullptr;
    const auto* begin = pinyin_data::kEntries;
    const auto* end = pinyin_data::kEntries + pinyin_data::kEntryCount;
    const auto* it = std::lower_bound(begin, end, unit,
                                      [](const pinyin_data::Entry& e, char16_t u) { return e.code < u; });
    // The search stops at the first code not below the unit, which can be the end or a greater
    // code, so both are ruled out.
    return it != end && it->code == unit ? it : nullptr;
}

} // namespace

bool isChineseChar(char16_t unit)
{
    return findEntry(unit) != nullptr;
}

QLatin1String pinyinSyllable(char16_t unit)
{
    const auto* e = findEntry(unit);
    if (!e)
        return {};
    const char* s = pinyin_data::kSyllables[e->syllable];
    // The view points at the table's own text and copies nothing.
    return QLatin1String(s, static_cast<qsizetype>(std::strlen(s)));
}

QString shortPinyin(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QLatin1String syllable = pinyinSyllable(c.unicode());
        if (syllable.isEmpty())
            out.append(c);
        else
            out.append(QLatin1Char(syllable.front()));
    }
    return out;
}

QString fullPinyin(QStringView text, QStringView separator)
{
    QString out;
    out.reserve(text.size() * 3);
    bool afterSyllable = false;
    for (QChar c : text) {
        const QLatin1String syllable = pinyinSyllable(c.unicode());
        // Written before the next unit instead of after the syllable, so none trails at the end:
        // "中a国" with "-" gives "zhong-aguo".
        if (afterSyllable)
            out.append(separator);
        if (syllable.isEmpty()) {
            out.append(c);
            afterSyllable = false;
        } else {
            out.append(syllable);
            afterSyllable = true;
        }
    }
    return out;
}

QString pinyinSortKey(QStringView text)
{
    // Lower-casing comes last to catch copied Latin letters too: "中A" gives "za".
    return shortPinyin(text).toLower();
}

} // namespace velorin
