#pragma once

#include <QString>
#include <QStringList>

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

// One readable line for the rows of SQLite's check of a damaged file: its first problem (cut to
// a line's width, without the "*** in database main ***" headings) and how many more there are
// ("at least" when the check stopped at the `asked` problems it was asked for).
QString checkSummary(const QStringList& lines, int asked = 0);

} // namespace velorin
