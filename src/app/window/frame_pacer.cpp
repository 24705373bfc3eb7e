/*
 * Spaces out the window's UpdateRequest events through an event filter. A request at least one
 * interval after the last frame passes; an earlier one is swallowed and replaced by a single timer
 * shot.
 */
#include "app/window/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>

#include <cmath>

namespace velorin {

FramePacer::FramePacer(QWindow& window, const SteadyClock& clock) : QObject(&window), m_window(&window), m_clock(clock)
{
    m_held.setSingleShot(true);
    m_held.setTimerType(Qt::PreciseTimer);
    connect(&m_held, &QTimer::timeout, this, &FramePacer::deliverHeld);
    connect(&window, &QWindow::screenChanged, this, &FramePacer::followScreen);
    followScreen();
    window.installEventFilter(this);
}

void FramePacer::followScreen()
{
    const QScreen* screen = m_window ? m_window->screen() : nullptr;
    const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    // 60 Hz gives 16.67 ms, held as 17; 144 Hz gives 7.
    m_interval = std::chrono::milliseconds(qint64(std::ceil(1000.0 / hz)));
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest || watched != m_window || m_delivering)
        return QObject::eventFilter(watched, event);
    const std::chrono::milliseconds now = m_clock.now();
    if (m_lastFrame && now - *m_lastFrame < m_interval) {
        // With a frame at 100 ms and an interval of 17, a request at 105 waits 12 ms. Further ones
        // join that wait without restarting it.
        if (!m_held.isActive())
            m_held.start(m_interval - (now - *m_lastFrame));
        return true;
    }
    m_held.stop();
    m_lastFrame = now;
    return false;
}

void FramePacer::deliverHeld()
{
    if (!m_window)
        return;
    m_lastFrame = m_clock.now();
    // sendEvent runs through this same filter before it returns; the flag lets the request pass
    // instead of being timed again.
    m_delivering = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_delivering = false;
}

} // namespace velorin
