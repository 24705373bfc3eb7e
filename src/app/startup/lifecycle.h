#pragma once

#include <QString>
#include <Qt>

class QWindow;

namespace velorin {

// The handler of the application's lifecycle messages: logs the text, keeps inBackground,
// posts AppLifecycleEvent and answers the same text.
QString onLifecycleMessage(const QString& state);

// "AppLifecycleState.resumed" and the like for Qt's application states.
QString lifecycleText(Qt::ApplicationState state);

// Feeds the GUI application's state changes into onLifecycleMessage for the whole run
// (nothing without a GUI application).
void installLifecycleHandler();

// A minimised or hidden main window counts as the application in the background
// ("AppLifecycleState.paused"); shown again it is "AppLifecycleState.resumed".
void installWindowLifecycle(QWindow& window);

} // namespace velorin
