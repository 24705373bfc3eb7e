#pragma once

#include "lyrics/desktop_lyric/overlay_process.h"

#include <optional>

class QWindow;

namespace velorin {

// The program's main window (Main.qml's "mainWindow"), or none before it exists.
QWindow* programMainWindow();

// The main window's title bar for the desktop-lyric overlay to stay off; X11 only, where the
// overlay is a window of the same display and can find it.
std::optional<OverlayKeepClear> mainWindowTitleBar();

} // namespace velorin
