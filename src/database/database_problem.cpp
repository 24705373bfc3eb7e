/*
 * Boils the rows of a database check down to one line: rows are split at newlines, blank parts and
 * headings are dropped, and the first problem is given with a count of the rest.
 */
#include "database/database_problem.h"

namespace velorin {

namespace {

// A problem told in the window is cut here.
constexpr qsizetype kProblemWidth = 160;

} // namespace

QString checkSummary(const QStringList& lines, int asked)
{
    QStringList problems;
    for (const QString& line : lines)
        for (const QString& part : line.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty() && !part.trimmed().startsWith(QLatin1String("*** in database")))
                problems << part.trimmed();
    if (problems.isEmpty())
        return QStringLiteral("no answer from the check");
    QString first = problems.first();
    if (first.size() > kProblemWidth)
        first = first.left(kProblemWidth - 1) + QChar(0x2026);
    if (problems.size() == 1)
        return first;
    // Three problems from three rows with asked = 3 end in "(at least 2 more)"; asked = 0 means no
    // limit is known, so the count is told as exact.
    const bool capped = asked > 0 && lines.size() >= asked;
    return first + QStringLiteral(" (%1%2 more)").arg(capped ? QStringLiteral("at least ") : QString()).arg(problems.size() - 1);
}


} // namespace velorin
