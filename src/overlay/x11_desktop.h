#pragma once

#include <QRect>

#include <optional>

namespace velorin {

// What the overlay asks an X11 display. Every call answers its "nothing" value on another
// window system (or without a display).

// A compositing manager runs on the default screen: translucent windows show what lies beneath.
bool x11CompositorRunning();
// The window's rectangle on the screen while it is shown; none while it is unmapped or gone.
std::optional<QRect> x11ShownWindowRect(quint32 window);
// Asks for the window's moves, resizes and mappings (x11IsChangeOf tells them apart).
void x11WatchWindow(quint32 window);
// Whether a native event of the display reports a move, resize or (un)mapping of the window.
bool x11IsChangeOf(const void* event, quint32 window);
// Asks for the restacking and mapping of every top-level window.
void x11WatchTopLevels();
// The top-level window a native event reports as restacked or mapped; 0 for any other event.
quint32 x11RestackedTopLevel(const void* event);

} // namespace velorin
