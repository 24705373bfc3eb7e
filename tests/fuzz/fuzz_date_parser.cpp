// Feeds arbitrary text to the date helpers.
// fuzz-covers: src/model/date_helpers.cpp src/model/text_form.cpp
#include "model/date_helpers.h"
#include "model/read_error.h"
#include "model/text_form.h"

#include <cstddef>
#include <cstdint>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Only a value that parsed is formatted, so the formatters are tried on dates the parser can
    // really produce.
    if (const auto local = parseDateTimeOrNull(text)) {
        (void)formatDateTimeText(*local);
        (void)formatDatePattern(*local, QStringLiteral("yyyyMMddHHmmss mm:ss.SSS yy M d H m s S"));
    }
    if (const auto utc = parseDateTimeUtcOrNull(text))
        (void)formatDateTimeIso(*utc);
    // A ReadError is a normal refusal of bad text. Another exception type is not caught and ends
    // the run as a crash.
    try {
        if (const auto epoch = epochSecondsToDateTime(text))
            (void)formatDateTimeText(*epoch);
    } catch (const ReadError&) {
    }
    return 0;
}
