/*
 * Drives animations from a single-shot timer that is armed again after each tick's handlers
 * return, so a slow handler delays ticks rather than piling them up.
 */
#include "components/controls/throttled_ticker.h"

namespace velorin {

ThrottledTicker::ThrottledTicker(QObject* parent)
    : QObject(parent)
{
    m_next.setSingleShot(true);
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &ThrottledTicker::onFrame);
}

void ThrottledTicker::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        // Elapsed time restarts from the first tick, which comes from the event loop and not from
        // inside this setter.
        m_start.invalidate();
        m_next.start(0);
    } else {
        m_next.stop();
    }
    emit activeChanged();
}

void ThrottledTicker::onFrame()
{
    if (!m_active)
        return;
    if (!m_start.isValid())
        m_start.start();
    emit tick(m_start.elapsed());
    // A handler may have stopped the ticker.
    if (m_active)
        m_next.start(stepMs);
}

} // namespace velorin
