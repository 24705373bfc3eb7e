#pragma once

#include <QString>

#include <map>
#include <string>
#include <variant>

namespace velorin::bench {

// A benchmark's options: "--name value" for numbers and texts, "--name" alone for switches,
// --help (or -h) for the usage. A benchmark that does not know an option says so at once
// instead of running for minutes with its defaults.
class CommandLine {
public:
    explicit CommandLine(const char* usage) : m_usage(usage) {}

    void option(const char* name, int* value) { m_targets[name] = value; }
    void option(const char* name, double* value) { m_targets[name] = value; }
    void option(const char* name, QString* value) { m_targets[name] = value; }
    void flag(const char* name, bool* value) { m_targets[name] = value; }

    // Fills the targets from the arguments. False once the usage is printed: for --help on
    // standard output (`*exitCode` 0), for an unknown option or a missing value on standard
    // error (`*exitCode` 64).
    bool read(int argc, char** argv, int* exitCode) const;

private:
    const char* m_usage;
    std::map<std::string, std::variant<int*, double*, QString*, bool*>> m_targets;
};

} // namespace velorin::bench
