/*
 * Reads the arguments from left to right and answers the first version or help switch with its
 * text and exit code 0. No answer means that neither was met and the start goes on.
 */
#include "app/startup/command_line.h"

#include "app/startup/version_info.h"

#include <QFileInfo>

namespace velorin {

std::optional<CommandLineReply> answerCommandLine(const QStringList& arguments)
{
    // The first argument is the program's own path: "/usr/bin/velorin" gives "velorin" in the
    // usage line. With an empty list the loop from 1 makes no turn.
    const QString program = arguments.isEmpty() ? QStringLiteral("velorin") : QFileInfo(arguments.first()).fileName();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Whatever follows "--" is not looked at, so "-- --help" prints nothing.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return CommandLineReply{QStringLiteral("Velorin %1\n").arg(buildVersion()), 0};
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            return CommandLineReply{
                QStringLiteral("Usage: %1 [options]\n"
                               "Velorin plays the music on your own servers.\n\n"
                               "Options:\n"
                               "  -h, --help     Show this help and exit.\n"
                               "  -v, --version  Show the version and exit.\n\n"
                               "Settings, library copies and logs: ~/.local/share/Velorin/Velorin\n"
                               "Audio and image caches:            ~/.cache/Velorin/Velorin\n")
                    .arg(program),
                0};
        }
    }
    return std::nullopt;
}

} // namespace velorin
