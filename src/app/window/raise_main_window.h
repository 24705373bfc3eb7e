#pragma once

class QWindow;

namespace velorin {

// Shows a hidden or minimised window as it was, maximised or full screen included (a plain
// show() makes it a normal window again), brings it to the front and asks for focus.
void bringBackWindow(QWindow& window);

// Minimises the window and keeps its other state for its way back: a maximised window comes
// back maximised (showMinimized() would drop that).
void minimiseWindow(QWindow& window);

// bringBackWindow for the program's main window (a second start, the media controls' Raise).
void raiseMainWindow();

} // namespace velorin
