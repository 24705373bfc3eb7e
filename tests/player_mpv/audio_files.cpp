/*
 * Generates the tests' audio by running the sox program and waiting for it, and builds engine
 * options that send mpv's output to its null driver.
 */
#include "audio_files.h"

#include <QProcess>

namespace velorin::test {

bool makeTone(const QString& path, double seconds, int rate)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                                      QStringLiteral("1"), path, QStringLiteral("synth"), QString::number(seconds),
                                      QStringLiteral("sine"), QStringLiteral("440")});
    // The exit code means something only after a normal exit, hence the check before it; a missing
    // sox already fails the wait.
    return sox.waitForFinished(20000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

MpvEngine::Options silentEngineOptions()
{
    MpvEngine::Options options;
    options.extra = {{"ao", "null"}};
    return options;
}

} // namespace velorin::test
