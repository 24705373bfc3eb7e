#pragma once

#include "support/window_driver.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velorin::test {

// For the tests that need a plain X11 desktop: brings up a private X display (Xvfb) with a
// window manager (openbox) and runs this test program again on it, with the environment
// variable `flag` set there; answers the exit code of that run (1 when a tool is missing or the
// display does not start). `companion`, when given, makes an object that lives in this process
// while that run lasts, with this process's event loop turning (a tray host on the session bus).
int runOnPlainDesktop(int argc, char** argv, const char* flag,
                      const std::function<std::unique_ptr<QObject>()>& companion = {});

// What a person does and sees on that desktop, through xdotool: its output, trimmed (empty when
// it did not end within 30 s).
QString xdotool(const QStringList& arguments);
// The one visible window with this title, or "".
QString windowNamed(const QString& title);
// The window's frame on the screen, as the X server has it.
QRect windowRect(const QString& window);
// A left click at that place of the screen.
void clickAt(QPoint at);
// A left click in the middle of the item, where the screen shows it.
void clickOn(const QQuickItem* item);
// The whole screen as the desktop shows it, once the window has drawn its last change.
bool saveScreen(WindowDriver& driver, const QString& path);

} // namespace velorin::test
