#pragma once

#include "base/logging.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

namespace velorin::test {

// Records every log entry made while it lives, for asserting the lines a test expects. Entries
// logged on other threads (the readers beside the UI loop) are recorded too, and may be read
// while they come.
class LogCapture {
public:
    LogCapture();

    QList<QPair<LogLevel, QString>> entries() const;
    QStringList messages() const;
    QStringList messages(LogLevel level) const;
    // True when some entry equals `text` exactly (or contains it, with `partial`).
    bool contains(const QString& text, bool partial = false) const;
    int count(const QString& text, bool partial = false) const;
    // Index of the first entry matching `text` at or after `from`, or -1.
    int indexOf(const QString& text, int from = 0, bool partial = true) const;
    // Spins the event loop until a matching entry appears.
    bool waitFor(const QString& text, int timeoutMs = 5000, bool partial = true) const;
    void clear();
    // Everything captured, one entry a line, for failure messages.
    QString dump() const;

private:
    mutable QMutex m_lock;
    QList<QPair<LogLevel, QString>> m_entries;
    LogTap m_tap;
};

} // namespace velorin::test
