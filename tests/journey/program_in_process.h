#pragma once

#include "support/window_driver.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace velorin::test {

// The program started in this process the way its executable starts: the profile of the
// per-user folders, the log, the player service, the QML engine, then the window through the
// program's own start-up (global start-up, Main.qml, shell services, server session watcher).
// libmpv plays without audio output. One per process: the program's objects are singletons.
class ProgramInProcess {
public:
    ProgramInProcess();
    ~ProgramInProcess();
    ProgramInProcess(const ProgramInProcess&) = delete;
    ProgramInProcess& operator=(const ProgramInProcess&) = delete;

    // Starts it and waits until the main window is on screen; false when it does not come.
    bool start(int timeoutMs = 60000);
    QQuickWindow* window() const { return m_window; }
    // The object names of the items visible in the window's first frame.
    const QSet<QString>& firstFrameNames() const { return m_firstFrameNames; }
    // The window's opacity while its first frame was drawn.
    double firstFrameOpacity() const { return m_firstFrameOpacity; }
    WindowDriver driver;

    // Runs the event loop as the program's main loop, does `action` in it (as a user acts while
    // the program runs) and waits until the program ends the loop; answers the exit code, or -1
    // when it did not end within `timeoutMs`.
    int runUntilExit(const std::function<void()>& action, int timeoutMs);

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    QSet<QString> m_firstFrameNames;
    bool m_firstFrameSeen = false;
    double m_firstFrameOpacity = -1;
};

} // namespace velorin::test
