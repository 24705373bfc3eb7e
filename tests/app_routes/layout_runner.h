#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velorin::test {

// The argument that makes a test binary of this folder run the program in its own process; the
// next one names the layout ("desktop" or "tv").
inline const QString kInProgramArgument = QStringLiteral("--in-program");

// The main of a test that runs in the program's own process, one process per layout (the
// program's objects are one per process). Without kInProgramArgument it starts the Subsonic
// server, writes the walk profile and runs this binary again for each layout, the server's loop
// turning meanwhile; with it, it runs the test object `makeLayoutTest(tv)` gives.
// VELORIN_WALK_PROFILE=DIR keeps the profile in DIR (e.g. for tools/screenshot --profile);
// VELORIN_WALK_ARGS passes Qt Test arguments to the layout runs, split at ";".
// `layouts` names the layouts to run ("desktop", "tv").
int runLayouts(int argc, char** argv, const std::function<std::unique_ptr<QObject>(bool tv)>& makeLayoutTest,
               const QStringList& layouts = {QStringLiteral("desktop"), QStringLiteral("tv")});

} // namespace velorin::test
