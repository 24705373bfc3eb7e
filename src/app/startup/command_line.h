#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velorin {

// What the command line asks for before any window opens.
struct CommandLineReply {
    QString text;     // printed on standard output
    int exitCode = 0; // the process ends with it
};

// "--version"/"-v" and "--help"/"-h" answer at once and end the process; every other argument
// (Qt's own, such as -platform) is left to the application object.
std::optional<CommandLineReply> answerCommandLine(const QStringList& arguments);

} // namespace velorin
