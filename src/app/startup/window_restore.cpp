/*
 * Carries the stored window size from the settings into the app globals, then from a frame onto a
 * real window. restoreWindow() touches no window, so it can run before one exists;
 * applyWindowFrame() uses only the frame its caller passes.
 */
#include "app/startup/window_restore.h"

#include "base/logging.h"
#include "settings/global_settings.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace velorin {

QString realText(double value)
{
    // Whole values below 1e15 get one decimal; the rest get up to 17 significant digits, enough to
    // read the same double back.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', 17);
}

QCoro::Task<> restoreWindow()
{
    const WindowFrameSettings& stored = GlobalSettings::instance().windowFrame;
    WindowFrame frame;
    frame.width = stored.width.value_or(1000.0);
    frame.height = stored.height.value_or(600.0);
    logInfo(QStringLiteral("恢复窗口信息：width:") + realText(frame.width) + QStringLiteral(",height:")
            + realText(frame.height));
    appGlobals().windowFrame = frame;
    appGlobals().windowFrameRestored = true;
    co_return;
}

void applyWindowFrame(QQuickWindow& window, const WindowFrame& frame)
{
    window.setWindowStates(Qt::WindowNoState);
    window.resize(int(std::lround(frame.width)), int(std::lround(frame.height)));
    window.setMinimumSize(QSize(kMinWindowWidth, kMinWindowHeight));
    if (window.width() < kMinWindowWidth || window.height() < kMinWindowHeight)
        window.resize(std::max(window.width(), kMinWindowWidth), std::max(window.height(), kMinWindowHeight));
    if (QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Needs the final size: a 1000 × 600 window starts 500 left of and 300 above the centre.
        window.setPosition(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
    window.requestActivate();
}

} // namespace velorin
