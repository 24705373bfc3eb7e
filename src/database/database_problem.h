#pragma once

#include <QString>

#include <stdexcept>

namespace velorin {

// A database file the program will not use: one whose check finds it damaged, or one written
// by a newer program (left exactly as it is).
class DatabaseProblem : public std::runtime_error {
public:
    enum class Kind { damaged, newer };

    DatabaseProblem(Kind kind, const QString& detail) : std::runtime_error(detail.toStdString()), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace velorin
