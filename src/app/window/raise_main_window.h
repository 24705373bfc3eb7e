#pragma once

namespace velorin {

// Shows the program's main window (from the tray too), brings it to the front and asks for focus.
void raiseMainWindow();

} // namespace velorin
