// fuzz-covers: src/lyrics/lrc_parser.cpp
#include "lyrics/lrc_parser.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool ignoreEmpty : {false, true}) {
        const QStringList lines = velorin::parseLyricLines(text, ignoreEmpty);
        if (lines.size() != 2)
            __builtin_trap();
        // The program's own output is lyric text too and must parse as well.
        const auto again = velorin::parseLrcByTime(lines.first(), ignoreEmpty);
        (void)again;
    }
    return 0;
}
