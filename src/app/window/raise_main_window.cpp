/*
 * Restores and minimises windows by changing just the minimised bit of their state.
 */
#include "app/window/raise_main_window.h"

#include "app/window/main_window.h"

#include <QWindow>

namespace velorin {

void bringBackWindow(QWindow& window)
{
    // Cleared before the window is shown, so a window both maximised and minimised comes up
    // maximised.
    if (window.windowStates() & Qt::WindowMinimized)
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.setVisible(true);
    window.raise();
    window.requestActivate();
}

void minimiseWindow(QWindow& window)
{
    window.setWindowStates(window.windowStates() | Qt::WindowMinimized);
}

void raiseMainWindow()
{
    if (QWindow* window = programMainWindow())
        bringBackWindow(*window);
}

} // namespace velorin
