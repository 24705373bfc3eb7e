#include "app/window/raise_main_window.h"

#include "app/window/main_window.h"

#include <QWindow>

namespace velorin {

void raiseMainWindow()
{
    if (QWindow* window = programMainWindow()) {
        window->show();
        window->raise();
        window->requestActivate();
    }
}

} // namespace velorin
