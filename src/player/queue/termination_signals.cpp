/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary QCoreApplication::quit(). The handler only
 * writes the signal number into a socket pair; a notifier on the other end reads it on the event
 * loop and quits there. Without an application object nothing is installed, and a call after a
 * successful one changes nothing.
 */
#include "player/queue/termination_signals.h"

#include "base/logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velorin {
namespace {

int g_signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read on the event loop.
void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

void quitOnTerminationSignals()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        logError("无法监听退出信号");
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char byte = 0;
        if (::read(g_signalPipe[1], &byte, 1) == 1)
            logInfo(QStringLiteral("收到退出信号：") + QString::number(int(byte)));
        QCoreApplication::quit();
    });
    // Handlers go in last, once the socket pair and its reader exist; until then a signal keeps
    // its previous effect.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace velorin
