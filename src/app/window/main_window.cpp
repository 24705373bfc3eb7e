/*
 * Finds the main window by its object name among the top-level windows and measures its title bar
 * for the overlay.
 */
#include "app/window/main_window.h"

#include <QGuiApplication>
#include <QWindow>

#include <cmath>

namespace velorin {

QWindow* programMainWindow()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->objectName() == QLatin1String("mainWindow"))
            return window;
    }
    return nullptr;
}

std::optional<OverlayKeepClear> mainWindowTitleBar()
{
    QWindow* window = programMainWindow();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // the overlay measures the display in device pixels
    const int height = int(std::ceil(window->property("titleBarHeight").toReal() * window->devicePixelRatio()));
    // A window without the property reads as 0 and gives none. A bar of 31 at a ratio of 1.5 is
    // 46.5, rounded up to 47.
    if (height <= 0)
        return std::nullopt;
    return OverlayKeepClear{quint32(window->winId()), height};
}

} // namespace velorin
