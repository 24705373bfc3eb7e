/*
 * Settles a race between host probes and a deadline timer: both report through one function, which
 * keeps the first result and signals it once.
 */
#include "server/hosts/probe_race.h"

namespace velorin {

ProbeRace::ProbeRace(int deadlineMs)
{
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early
    connect(&m_deadline, &QTimer::timeout, this, [this] { decide(HostProbeResult{-1, false}); });
    m_deadline.start(deadlineMs);
}

void ProbeRace::decide(HostProbeResult result)
{
    if (m_result)
        return;
    m_result = result;
    m_deadline.stop();
    emit decided();
}

} // namespace velorin
