// fuzz-covers: src/lyrics/custom_lyric_api.cpp
#include "lyrics/custom_lyric_api.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Beyond surviving the parse, a reply must keep two properties: each hit names Custom API as its
// plugin, and a plain-text reply gives exactly one hit, even for an empty body. The trap makes a
// broken one crash the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the reply's content type, the rest is the body.
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    velorin::CustomLyricsRequest request;
    request.title = QStringLiteral("t");
    request.artist = QStringLiteral("a");
    // Bits 0 and 1 are independent: 3 means JSON with a path, 2 plain text with one.
    if (data[0] & 2)
        request.path = QStringLiteral("music/a.flac");
    const QByteArray type = (data[0] & 1) ? QByteArray("application/json; charset=utf-8") : QByteArray("text/plain");
    const QList<velorin::LyricsInfo> hits = velorin::readCustomLyricsReply(type, body, request);
    for (const velorin::LyricsInfo& hit : hits) {
        if (hit.plugin != QLatin1String("Custom API"))
            __builtin_trap();
    }
    if (!(data[0] & 1) && hits.size() != 1)
        __builtin_trap();
    return 0;
}
