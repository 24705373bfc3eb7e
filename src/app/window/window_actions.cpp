/*
 * Minimises a window through minimiseWindow; a null window is ignored.
 */
#include "app/window/window_actions.h"

#include "app/window/raise_main_window.h"

#include <QWindow>

namespace velorin {

void WindowActions::minimise(QWindow* window)
{
    if (window)
        minimiseWindow(*window);
}

} // namespace velorin
