#include "app/window/raise_main_window.h"

#include <QGuiApplication>
#include <QWindow>

namespace velorin {

void raiseMainWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->objectName() == QLatin1String("mainWindow")) {
            window->show();
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

} // namespace velorin
