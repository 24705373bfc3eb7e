#pragma once

#include <QDateTime>

#include <functional>

namespace velorin {

// Wall-clock source that code counting time takes as a parameter, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    static Clock& system();
};

// A clock that stands still until a test advances it.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))) : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace velorin
