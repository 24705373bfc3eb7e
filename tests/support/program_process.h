#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace velorin::test {

// Lines of the program's log files under `home` that hold `text`.
int logLinesWith(const QString& home, const QByteArray& text);

struct ProgramRun {
    // `done` held before the bound.
    bool done = false;
    // The program's peak resident memory while it ran, in bytes; -1 when /proc did not say.
    qint64 peakBytes = -1;
};

// The build's executable (src/velorin under VELORIN_BUILD_DIR) started with `environment`,
// while this process's loop turns (the servers it runs answer meanwhile), until `done` holds,
// the program ends by itself or `timeoutMs` has passed; then it is stopped as the system stops
// it (SIGTERM, then a kill).
ProgramRun runProgramUntil(const QProcessEnvironment& environment, const std::function<bool()>& done, int timeoutMs);

} // namespace velorin::test
