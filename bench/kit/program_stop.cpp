/*
 * Does nothing when the program is not running; otherwise blocks for up to 20 s, 15 after SIGTERM
 * and 5 after the kill.
 */
#include "kit/program_stop.h"

#include <QProcess>

#include <csignal>

namespace velorin::bench {

void stopProgram(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

} // namespace velorin::bench
