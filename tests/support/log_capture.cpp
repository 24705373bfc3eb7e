#include "support/log_capture.h"

#include "support/run_task.h"

namespace velorin::test {

LogCapture::LogCapture()
    : m_tap([this](LogLevel level, const QString& message) { m_entries.append({level, message}); })
{
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const auto& e : m_entries)
        out << e.second;
    return out;
}

QStringList LogCapture::messages(LogLevel level) const
{
    QStringList out;
    for (const auto& e : m_entries)
        if (e.first == level)
            out << e.second;
    return out;
}

int LogCapture::indexOf(const QString& text, int from, bool partial) const
{
    for (int i = qMax(0, from); i < m_entries.size(); ++i) {
        const QString& m = m_entries.at(i).second;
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
    for (const auto& e : m_entries)
        if (partial ? e.second.contains(text) : e.second == text)
            ++n;
    return n;
}

bool LogCapture::waitFor(const QString& text, int timeoutMs, bool partial) const
{
    return waitUntil([&] { return contains(text, partial); }, timeoutMs);
}

QString LogCapture::dump() const
{
    return messages().join(QLatin1Char('\n'));
}

} // namespace velorin::test
