#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace velorin {

// Asks the OpenGL driver for the name of its renderer in a child process, so that the driver
// (Mesa's llvmpipe alone brings tens of megabytes of code) is never loaded into the program when
// the window then draws without it. The child is a copy of the program made before the
// application object exists; it opens the display as the program would, asks, and ends.
class RendererProbe {
public:
    RendererProbe() = default;
    // Ends and reaps a child that is still running.
    ~RendererProbe();
    RendererProbe(RendererProbe&& other) noexcept;
    RendererProbe& operator=(RendererProbe&& other) noexcept;
    RendererProbe(const RendererProbe&) = delete;
    RendererProbe& operator=(const RendererProbe&) = delete;

    // Starts the child with the program's arguments (a platform chosen with -platform holds there
    // too). Only while the process has a single thread: before any application object.
    static RendererProbe start(int argc, char** argv);

    bool started() const { return m_pid > 0; }
    // The renderer's name; empty when OpenGL gave none (no driver, no display) or the child had
    // not answered within `timeoutMs`. Reaps the child; later calls answer the same.
    QByteArray rendererName(int timeoutMs);

private:
    void finish();

    pid_t m_pid = -1;
    int m_fd = -1;
    QByteArray m_answer;
};

// The renderer's name as OpenGL gives it in this process (loads the driver), or empty.
QByteArray openGlRendererName();

} // namespace velorin
