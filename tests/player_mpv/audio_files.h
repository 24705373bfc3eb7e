#pragma once

#include "player/mpv/mpv_engine.h"

#include <QString>

namespace velorin::test {

// Writes a sine tone of `seconds` to `path` with sox (WAV or MP3 by the suffix).
// Answers false when sox fails.
bool makeTone(const QString& path, double seconds, int rate = 8000);

// The engine options the tests use: no sound device.
MpvEngine::Options silentEngineOptions();

} // namespace velorin::test
