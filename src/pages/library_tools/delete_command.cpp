/*
 * Builds the shell command that removes a file and finds what tells several such commands apart.
 * highlightDifferences() works on any strings: it measures the beginning and end shared by all of
 * them, then cuts each command at those two points. The parts of a command, joined in order, give
 * the command back.
 */
#include "pages/library_tools/delete_command.h"

#include <algorithm>

namespace velorin {

QString deleteCommandFor(const QString& path)
{
    QString quoted = path;
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and a new string opened: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("rm -f -- '") + quoted + u'\'';
}

bool pathFitsOneCommand(const QString& path)
{
    return !path.contains(u'\n') && !path.contains(u'\r');
}

QList<QList<CommandPart>> highlightDifferences(const QStringList& commands)
{
    QList<QList<CommandPart>> out;
    if (commands.isEmpty())
        return out;
    qsizetype shortest = commands.first().size();
    for (const QString& c : commands)
        shortest = std::min(shortest, c.size());
    auto sameAt = [&commands](auto charOf) {
        const QChar first = charOf(commands.first());
        return std::all_of(commands.cbegin(), commands.cend(), [&](const QString& c) { return charOf(c) == first; });
    };
    qsizetype prefix = 0;
    while (prefix < shortest && sameAt([prefix](const QString& c) { return c[prefix]; }))
        ++prefix;
    // For aa and aaa both counts reach 2; the cap below cuts suffix to 0, so aaa splits into a
    // plain aa and a differing a.
    qsizetype suffix = 0;
    while (suffix < shortest && sameAt([suffix](const QString& c) { return c[c.size() - 1 - suffix]; }))
        ++suffix;
    // the common end may not reach into the common beginning, or a short command would show twice
    suffix = std::min(suffix, shortest - prefix);

    for (const QString& c : commands) {
        const qsizetype end = c.size() - suffix;
        QList<CommandPart> parts;
        // end is 0 when the whole command is the common end, as b beside ab, or when the command
        // is empty and gets no parts.
        if (end == 0) {
            if (!c.isEmpty())
                parts.append({c, false});
        } else {
            if (prefix > 0)
                parts.append({c.left(prefix), false});
            if (prefix < end)
                parts.append({c.mid(prefix, end - prefix), true});
            if (suffix > 0)
                parts.append({c.mid(end), false});
        }
        out.append(std::move(parts));
    }
    return out;
}

} // namespace velorin
