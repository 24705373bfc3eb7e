/*
 * Stores an end time and compares it with the clock on a one-second tick, so lost ticks do not
 * delay the deadline itself. Expiry cancels the timer, then either sets the stop-after-song flag
 * or runs the stop hook.
 */
#include "player/sleep_timer.h"

#include "base/event_bus.h"
#include "base/logging.h"
#include "base/app_events.h"

namespace velorin {

SleepTimer::SleepTimer(const Clock& clock, RepeatingTimerFactory timers, Hooks hooks)
    : m_clock(clock), m_timers(std::move(timers)), m_hooks(std::move(hooks))
{
}

void SleepTimer::start(std::chrono::milliseconds duration)
{
    m_timer.reset();
    m_stopAfterSong = false;
    m_endTime = m_clock.now().addMSecs(duration.count());
    m_timer = m_timers(std::chrono::seconds(1), [this] { sleepTimerTick(); });
    appEventBus().fire(SleepTimerTickEvent{});
}

void SleepTimer::cancel()
{
    m_timer.reset();
    m_endTime.reset();
    appEventBus().fire(SleepTimerTickEvent{});
}

void SleepTimer::sleepTimerTick()
{
    if (!m_endTime)
        return;
    const QDateTime end = *m_endTime;
    // whole seconds, truncated toward zero
    const qint64 remaining = m_clock.now().msecsTo(end) / 1000;
    if (m_clock.now() > end) {
        logInfo("到达预设定时停止时间");
        // Cancelled before the hooks run, so they already see running() false and no end time.
        cancel();
        if (m_hooks.waitForSongEnd && m_hooks.waitForSongEnd()) {
            m_stopAfterSong = true;
            return;
        }
        if (m_hooks.stop)
            m_hooks.stop();
        return;
    }
    // With 80 or 60 seconds left an event goes out, with 79 none, and below 60 on each tick.
    if (remaining < 60 || remaining % 20 == 0)
        appEventBus().fire(SleepTimerTickEvent{});
}

} // namespace velorin
