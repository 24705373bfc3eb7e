#pragma once

namespace velorin {

// Posted on appEventBus by every save of "music_server".
struct MusicServerSavedEvent {};

} // namespace velorin
