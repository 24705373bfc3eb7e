// Feeds arbitrary bytes, cut into pieces at the positions the input itself gives, to the
// chunked and the inflating body decoders, as a server's answer reaches the proxy.
// fuzz-covers: src/cache/http_body_decoder.cpp
#include "cache/http_body_decoder.h"

#include <cstddef>
#include <cstdint>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the piece size, so one input covers splits inside every field.
    const qsizetype piece = 1 + data[0] % 17;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);

    ChunkedBodyDecoder chunked;
    InflatingBodyDecoder inflating;
    QByteArray dechunked;
    QByteArray inflated;
    bool chunkedOk = true;
    bool inflatingOk = true;
    for (qsizetype at = 0; at < length; at += piece) {
        const qsizetype n = qMin(piece, length - at);
        if (chunkedOk)
            chunkedOk = chunked.feed(body + at, n, dechunked);
        if (inflatingOk)
            inflatingOk = inflating.feed(body + at, n, inflated);
        // A decompression bomb stops here rather than exhausting memory.
        if (inflated.size() > (qsizetype(64) << 20))
            break;
    }
    (void)chunked.isDone();
    (void)inflating.isDone();
    return 0;
}
