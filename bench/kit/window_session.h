#pragma once

#include "support/xvfb_display.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace velorin::bench {

// The real program as a user runs it, on a machine of its own: its window on a private X display,
// a private session bus for the media controls and a JACK server with its dummy driver for the
// sound (no sound card, paced in real time). Everything stops when it goes.
class WindowSession {
public:
    WindowSession();
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Starts the bus, JACK, the display and `program`, and waits for the window's first frame and
    // the media controls on the bus. Empty on success, else what failed.
    QString start(const QString& program);

    qint64 pid() const { return m_program.processId(); }
    bool running() const { return m_program.state() == QProcess::Running; }
    QDBusConnection& bus() { return m_bus; }
    // The environment of a tool that acts on the display (xdotool, ffmpeg).
    QProcessEnvironment displayEnvironment() const { return m_display.programEnvironment(); }
    QString display() const { return m_display.display(); }

private:
    QProcess m_busDaemon;
    QProcess m_jack;
    test::XvfbDisplay m_display;
    QProcess m_program;
    QDBusConnection m_bus{QString()};
};

// Waits `ms` with the event loop turning.
void wait(int ms);

} // namespace velorin::bench
