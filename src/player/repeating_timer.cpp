/*
 * Wraps a heap QTimer in a handle that starts it on construction and stops it on destruction; each
 * factory call makes an independent timer.
 */
#include "player/repeating_timer.h"

#include <QTimer>

namespace velorin {
namespace {

class QtRepeatingTimer : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> onTick) : m_timer(new QTimer)
    {
        m_timer->setInterval(interval);
        // The timer is its own context object, so the callback stays connected until the timer
        // itself is deleted.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(onTick));
        m_timer->start();
    }
    ~QtRepeatingTimer() override
    {
        // the handle may die inside the timer's own timeout
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

} // namespace

RepeatingTimerFactory qtRepeatingTimers()
{
    return [](std::chrono::milliseconds interval, std::function<void()> onTick) -> std::unique_ptr<RepeatingTimer> {
        return std::make_unique<QtRepeatingTimer>(interval, std::move(onTick));
    };
}

} // namespace velorin
