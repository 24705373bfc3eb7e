/*
 * Adds a substring test to SQLite that ignores ASCII case and works on raw UTF-8 bytes.
 * containsText folds the needle once, keeps that copy as auxiliary data of the argument, and hands
 * it to containsFolded, which folds only the text as it compares.
 */
#include "database/text_match.h"

#include <sqlite3.h>

#include <cstring>

namespace velorin {

namespace {

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); bytes from 0x80 up pass unchanged.
inline unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
}

// Byte-wise search is character-wise for UTF-8: a needle starting with a lead byte can only
// match where a character starts, and folding touches no byte of a multi-byte character.
bool containsFolded(const unsigned char* text, int length, const unsigned char* needle, int needleLength)
{
    if (needleLength == 0)
        return true;
    const unsigned char first = needle[0];
    // A text of 5 bytes and a needle of 3 give starts 0 to 2; a needle longer than the text gives
    // none.
    for (int i = 0; i + needleLength <= length; ++i) {
        if (foldAscii(text[i]) != first)
            continue;
        int j = 1;
        while (j < needleLength && foldAscii(text[i + j]) == needle[j])
            ++j;
        if (j == needleLength)
            return true;
    }
    return false;
}

void containsText(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto* rawNeedle = sqlite3_value_text(argv[0]);
    const int needleLength = sqlite3_value_bytes(argv[0]);
    // Folded once per statement: SQLite keeps it while the argument stays the same.
    auto* needle = static_cast<unsigned char*>(sqlite3_get_auxdata(context, 0));
    if (!needle) {
        // The extra byte also keeps an empty needle from asking for 0 bytes, which yields null and
        // would pass for lack of memory.
        needle = static_cast<unsigned char*>(sqlite3_malloc(needleLength + 1));
        if (!needle) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int i = 0; i < needleLength; ++i)
            needle[i] = foldAscii(rawNeedle[i]);
        needle[needleLength] = 0;
        sqlite3_set_auxdata(context, 0, needle, sqlite3_free);
        // SQLite owns the buffer now and may already have freed it, so the pointer is fetched
        // again, not reused.
        needle = static_cast<unsigned char*>(sqlite3_get_auxdata(context, 0));
        if (!needle) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        const auto* text = sqlite3_value_text(argv[i]);
        if (text && containsFolded(text, sqlite3_value_bytes(argv[i]), needle, needleLength)) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

} // namespace

void registerTextMatch(sqlite3* db)
{
    // -1 accepts any number of arguments, hence the argc check in containsText.
    sqlite3_create_function_v2(db, "contains_text", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
        containsText, nullptr, nullptr, nullptr);
}

} // namespace velorin
