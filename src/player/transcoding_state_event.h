#pragma once

namespace velorin {

// Whether the playing stream is being transcoded by the server; the player views show it.
struct TranscodingStateEvent {
    bool transcoding = false;
};

} // namespace velorin
