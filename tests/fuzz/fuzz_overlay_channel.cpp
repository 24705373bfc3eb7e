// fuzz-covers: src/lyrics/desktop_lyric/overlay_message_reader.cpp src/lyrics/desktop_lyric/desktop_lyric_state.cpp
#include "lyrics/desktop_lyric/desktop_lyric_state.h"
#include "lyrics/desktop_lyric/overlay_message_reader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Bytes as the overlay reads them from its channel, in pieces of the sizes the input names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    velorin::OverlayMessageReader reader;
    velorin::OverlayLyricState state;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype piece = 1 + (uchar(bytes[at]) % 64);
        for (const QByteArray& message : reader.feed(bytes.mid(at, piece))) {
            if (message.size() > velorin::kOverlayMessageLimit || message.contains('\n'))
                __builtin_trap();
            state.receiveMessage(message);
        }
        at += piece;
    }
    (void)state.firstLine(true);
    (void)state.secondLine();
    (void)state.columnTop(40);
    // the main program's own text reads back as the same state
    const QByteArray text = state.state().toJsonText();
    velorin::OverlayLyricState again;
    if (!again.receiveMessage(text))
        __builtin_trap();
    return 0;
}
