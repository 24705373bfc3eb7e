/*
 * Runs the built program as a child process and looks at it from outside, through its log files
 * and its /proc entry. runProgramUntil polls the caller's condition, for which logLinesWith can
 * serve, and samples the child's memory on each turn. Waiting goes through QTest::qWait, so this
 * process's events are handled meanwhile.
 */
#include "support/program_process.h"

#include "support/process_memory.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace velorin::test {

int logLinesWith(const QString& home, const QByteArray& text)
{
    int lines = 0;
    QDirIterator files(home, {QStringLiteral("velorin-*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines += int(file.readAll().count(text));
    }
    return lines;
}

ProgramRun runProgramUntil(const QProcessEnvironment& environment, const std::function<bool()>& done, int timeoutMs)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProgram(QDir(qEnvironmentVariable("VELORIN_BUILD_DIR")).filePath(QStringLiteral("src/velorin")));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start();
    if (!program.waitForStarted(10000))
        qFatal("the program did not start: %s", qPrintable(program.errorString()));
    ProgramRun run;
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < timeoutMs) {
        // The kernel keeps the high-water mark, so a sample every 100 ms still shows spikes
        // between samples. Once the process is gone the reading is -1, and max keeps the earlier
        // peak.
        run.peakBytes = std::max(run.peakBytes, peakResidentBytesOf(program.processId()));
        if ((run.done = done()))
            break;
        QTest::qWait(100);
    }
    // The loop can also end by timeout or because the program exited, so the condition gets one
    // last check; it is not asked again once it has held.
    run.done = run.done || done();
    run.peakBytes = std::max(run.peakBytes, peakResidentBytesOf(program.processId()));
    ::kill(pid_t(program.processId()), SIGTERM);
    // SIGTERM gets up to 200 turns of 100 ms, about 20 s, for an orderly exit before the hard
    // kill.
    for (int turn = 0; turn < 200 && program.state() != QProcess::NotRunning; ++turn)
        QTest::qWait(100);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    return run;
}

} // namespace velorin::test
