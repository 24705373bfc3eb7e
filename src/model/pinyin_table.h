#pragma once

#include <cstddef>
#include <cstdint>

// The generated table (built from Unihan's kMandarin readings, see src/generated).
namespace velorin::pinyin_data {

struct Entry {
    std::uint16_t code;       // BMP code point
    std::uint16_t syllable;   // index into kSyllables
};

extern const char* const kSyllables[];
extern const std::size_t kSyllableCount;
extern const Entry kEntries[];   // sorted by code
extern const std::size_t kEntryCount;

} // namespace velorin::pinyin_data
