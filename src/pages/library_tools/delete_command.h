#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velorin {

// The shell command that deletes the file at `path`: rm -f -- '<path>', every "'" inside written
// as '\'' so that nothing in the path is read by the shell.
QString deleteCommandFor(const QString& path);
// A path with a line break cannot be pasted into a shell as one command.
bool pathFitsOneCommand(const QString& path);

// One run of a command as the card draws it: on red when it differs among the copies.
struct CommandPart {
    QString text;
    bool differs = false;
};

// The commands split into their common beginning, the differing middle and the common end.
// An empty command (a copy without path) shares nothing, so every other command differs whole.
QList<QList<CommandPart>> highlightDifferences(const QStringList& commands);

} // namespace velorin
