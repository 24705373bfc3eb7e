#pragma once

#include "app/startup/app_globals.h"

#include <QCoro/QCoroTask>
#include <QString>

class QQuickWindow;

namespace velorin {

// The minimum the window may shrink to, whatever size was stored.
inline constexpr int kMinWindowWidth = 1000;
inline constexpr int kMinWindowHeight = 600;

// "1000.0", "812.5": a real as the window log line writes it.
QString realText(double value);

// Reads the stored frame (1000 × 600 when absent), logs it and keeps it in the globals; the
// window takes it when it is created (applyWindowFrame).
QCoro::Task<> restoreWindow();

// Leaves full screen and maximised state, applies the restored size, then the minimum
// 1000 × 600, centres the window on its screen and shows and activates it.
void applyWindowFrame(QQuickWindow& window, const WindowFrame& frame);

} // namespace velorin
