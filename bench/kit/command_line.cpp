/*
 * Looks each argument up among the registered targets and writes its value through the pointer
 * found there; the type of that pointer decides whether the next argument is taken as the value.
 * The first bad argument ends the parse, and targets filled before it keep their new values.
 */
#include "kit/command_line.h"

#include <cstdio>

namespace velorin::bench {

bool CommandLine::read(int argc, char** argv, int* exitCode) const
{
    *exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        const char* const given = argv[i];
        const std::string arg(given);
        if (arg == "--help" || arg == "-h") {
            std::fputs(m_usage, stdout);
            return false;
        }
        // The two dashes are required: "--runs" looks up "runs", while a bare "runs" gets the end
        // iterator and is refused.
        const auto target = arg.rfind("--", 0) == 0 ? m_targets.find(arg.substr(2)) : m_targets.end();
        bool known = target != m_targets.end();
        if (known) {
            // Switches come before the check for a following argument, so one may stand last on
            // the line.
            if (bool* const* on = std::get_if<bool*>(&target->second)) {
                **on = true;
            } else if (i + 1 >= argc) {
                known = false;
            } else if (int* const* number = std::get_if<int*>(&target->second)) {
                bool ok = false;
                **number = QByteArray(argv[++i]).toInt(&ok);
                known = ok;
            } else if (double* const* real = std::get_if<double*>(&target->second)) {
                bool ok = false;
                **real = QByteArray(argv[++i]).toDouble(&ok);
                known = ok;
            } else {
                **std::get_if<QString*>(&target->second) = QString::fromLocal8Bit(argv[++i]);
            }
        }
        if (!known) {
            std::fprintf(stderr, "unknown option, or no or a wrong value: %s\n%s", given, m_usage);
            *exitCode = 64;
            return false;
        }
    }
    return true;
}

} // namespace velorin::bench
