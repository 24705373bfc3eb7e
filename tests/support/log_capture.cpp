/*
 * Collects log entries through a tap into one list guarded by a mutex, which the logging threads
 * and the test share. Readers take a copy through entries() and search it unlocked, so logging is
 * held up only while the list is copied.
 */
#include "support/log_capture.h"

#include "support/run_task.h"

namespace velorin::test {

// m_tap is declared last, so the lock and the list exist before it can call in and are destroyed
// after it.
LogCapture::LogCapture()
    : m_tap([this](LogLevel level, const QString& message) {
        const QMutexLocker locked(&m_lock);
        m_entries.append({level, message});
    })
{
}

QList<QPair<LogLevel, QString>> LogCapture::entries() const
{
    const QMutexLocker locked(&m_lock);
    return m_entries;
}

void LogCapture::clear()
{
    const QMutexLocker locked(&m_lock);
    m_entries.clear();
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const auto& e : entries())
        out << e.second;
    return out;
}

QStringList LogCapture::messages(LogLevel level) const
{
    QStringList out;
    for (const auto& e : entries())
        if (e.first == level)
            out << e.second;
    return out;
}

int LogCapture::indexOf(const QString& text, int from, bool partial) const
{
    // An index holds only until clear() empties the list; a negative `from` starts at 0.
    const QList<QPair<LogLevel, QString>> all = entries();
    for (int i = qMax(0, from); i < all.size(); ++i) {
        const QString& m = all.at(i).second;
        if (partial ? m.contains(text) : m == text)
            return i;
    }
    return -1;
}

bool LogCapture::contains(const QString& text, bool partial) const
{
    return indexOf(text, 0, partial) >= 0;
}

int LogCapture::count(const QString& text, bool partial) const
{
    int n = 0;
    for (const auto& e : entries())
        if (partial ? e.second.contains(text) : e.second == text)
            ++n;
    return n;
}

bool LogCapture::waitFor(const QString& text, int timeoutMs, bool partial) const
{
    // The search covers the whole list, so an entry logged before the call ends the wait at once;
    // clear() first to await a new one.
    return waitUntil([&] { return contains(text, partial); }, timeoutMs);
}

QString LogCapture::dump() const
{
    return messages().join(QLatin1Char('\n'));
}

} // namespace velorin::test
