/*
 * Learns the OpenGL renderer's name from a forked child over a pipe. The child writes the name and
 * exits, and the end of the pipe tells the parent that the answer is whole. rendererName reads up
 * to that end or the timeout, keeps the result in m_answer and calls finish, which closes the pipe
 * and reaps the child. A probe owns its descriptor and pid, with -1 for none.
 */
#include "app/window/renderer_probe.h"

#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace velorin {

namespace {

// A fork copies only the calling thread: with another one running, a lock it held stays taken.
bool singleThreaded()
{
    // Each thread has a directory there; an unreadable /proc counts 0 and so rules out the fork as
    // well.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1;
}

void quiet(QtMsgType type, const QMessageLogContext&, const QString&)
{
    // A display that cannot be opened is the parent's to report; the child ends without a core.
    if (type == QtFatalMsg)
        _exit(1);
}

[[noreturn]] void answerInChild(int fd, int argc, char** argv)
{
    // The child is killed if its parent dies first, so it cannot linger.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    const QByteArray name = openGlRendererName();
    qsizetype written = 0;
    while (written < name.size()) {
        const ssize_t n = ::write(fd, name.constData() + written, size_t(name.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Leaves without running the exit handlers and destructors copied from the parent.
    _exit(0);
}

qint64 nowMs()
{
    timespec now{};
    // The monotonic clock keeps a change of the system time from moving the deadline.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

QByteArray openGlRendererName()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is current, since the string belongs to the driver.
    QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

RendererProbe RendererProbe::start(int argc, char** argv)
{
    RendererProbe probe;
    if (!singleThreaded())
        return probe;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return probe;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        answerInChild(fds[1], argc, argv);
    }
    ::close(fds[1]);
    // The parent's write end is already closed here; left open, it would keep read from ever
    // seeing the end of the pipe.
    if (pid < 0) {
        ::close(fds[0]);
        return probe;
    }
    probe.m_pid = pid;
    probe.m_fd = fds[0];
    return probe;
}

RendererProbe::~RendererProbe()
{
    finish();
}

// The source is left with -1 in both fields, so its destructor neither closes the pipe nor kills
// the child.
RendererProbe::RendererProbe(RendererProbe&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_fd(std::exchange(other.m_fd, -1)), m_answer(std::move(other.m_answer))
{
}

RendererProbe& RendererProbe::operator=(RendererProbe&& other) noexcept
{
    if (this != &other) {
        // The child held so far is ended before its pid and descriptor are overwritten.
        finish();
        m_pid = std::exchange(other.m_pid, -1);
        m_fd = std::exchange(other.m_fd, -1);
        m_answer = std::move(other.m_answer);
    }
    return *this;
}

QByteArray RendererProbe::rendererName(int timeoutMs)
{
    // No descriptor means the child was asked before or never started; the kept answer is
    // returned, empty in the latter case.
    if (m_fd < 0)
        return m_answer;
    QByteArray answer;
    bool complete = false;
    const qint64 deadline = nowMs() + timeoutMs;
    // The time left is recomputed from a fixed deadline, so interruptions and partial reads do not
    // extend the wait.
    for (qint64 left = timeoutMs; left > 0 && !complete; left = deadline - nowMs()) {
        pollfd ready{m_fd, POLLIN, 0};
        const int rc = ::poll(&ready, 1, int(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            complete = true;
        else
            answer.append(buffer, n);
    }
    // A child that did not finish its answer in time gave none.
    m_answer = complete ? answer : QByteArray();
    finish();
    return m_answer;
}

void RendererProbe::finish()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0) {
        // It has written its answer and is ending; one that has not is not waited for.
        int status = 0;
        // A result of 0 means the child still runs. It is killed and then waited for, which leaves
        // no zombie, and a signal during that wait just repeats it.
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }
}

} // namespace velorin
