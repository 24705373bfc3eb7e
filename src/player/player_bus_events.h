#pragma once

namespace velorin {

// Event-bus records of the playback layer; the pages and the shell post or follow them.

// The stored volume changed: every back-end re-reads it and applies the effective volume.
struct VolumeChangedEvent {};

// The sleep timer changed in a way its views should redraw.
struct SleepTimerTickEvent {};

} // namespace velorin
