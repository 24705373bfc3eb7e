/*
 * Holds the latest volume and restarts a timer on each change, so a burst of changes ends in one
 * log line.
 */
#include "app/media_session/settled_volume_log.h"

#include "base/logging.h"

namespace velorin {

SettledVolumeLog::SettledVolumeLog(RepeatingTimerFactory timers) : m_timers(std::move(timers)) {}

SettledVolumeLog::~SettledVolumeLog() = default;

void SettledVolumeLog::changed(double volume)
{
    m_pending = volume;
    m_wait.reset();
    if (m_timers)
        m_wait = m_timers(kSettle, [this] { settle(); });
    else
        settle();
}

void SettledVolumeLog::settle()
{
    // The factory's timers repeat, so the first tick has to drop this one.
    m_wait.reset();
    if (!m_pending)
        return;
    logInfo(QStringLiteral("音量调整为：") + QString::number(*m_pending));
    m_pending.reset();
}

} // namespace velorin
