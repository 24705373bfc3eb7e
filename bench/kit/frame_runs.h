#pragma once

#include "kit/figures.h"
#include "kit/frame_timing.h"

#include <QList>

namespace velorin::bench {

// The frame times of repeated scrolls, and the lines the frame benchmarks print about them.
class FrameRuns {
public:
    // Scrolls `runs` times, printing each run's line; false, said on stderr, when a run had no frames.
    bool measure(QQuickWindow& window, QQuickItem* flickable, int runs, const FrameScroll& scroll);
    // Prints the frames over all runs, the spread of the runs' averages and of their worst frames;
    // true when the median run keeps both budgets: an average under 16 ms (a frame at 60 Hz) and
    // no frame of 50 ms or more. The median of the runs, so that one run another process slowed
    // does not decide it.
    bool report() const;
    double medianAverage() const { return percentile(m_averages, 0.5); }
    double medianWorst() const { return percentile(m_worst, 0.5); }

    static constexpr double kAverageBudgetMs = 16;
    static constexpr double kWorstBudgetMs = 50;

private:
    bool add(const QList<double>& framesMs);

    QList<double> m_averages;
    QList<double> m_worst;
    QList<double> m_all;
};

} // namespace velorin::bench
