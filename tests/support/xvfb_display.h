#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace velorin::test {

// A private X server for the tests that need a real windowing platform (the tray's bus
// items, the real program's window). Stopped when destroyed.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts the server; an empty answer on success, else what went wrong.
    QString start();
    // ":N", once started.
    QString display() const { return m_display; }
    // The environment of a program shown on this display through Qt's xcb platform.
    QProcessEnvironment programEnvironment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QProcess m_server;
    QString m_display;
};

} // namespace velorin::test
