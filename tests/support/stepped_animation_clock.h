#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace velorin::test {

// The clock of every Qt animation of this thread while it lives (QML animations and Behaviors
// included): time stands still until the test steps it, so a test reads an animation halfway
// or at its end without waiting on the wall clock.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }

    qint64 elapsed() const override { return m_ms; }
    // Moves the time on and lets every running animation take its new value. Animations
    // started since the last step join first, at the time they started: Qt registers a start
    // through two queued calls, one loop turn each, and the clock's first two ticks after that
    // only set the animation's start.
    void step(int ms)
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        advance();
        advance();
        m_ms += ms;
        advance();
    }

private:
    qint64 m_ms = 0;
};

} // namespace velorin::test
