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
    // The frames over all runs and the spread of the runs' averages (limit 16 ms).
    void printSummary() const;
    // The spread of the runs' worst frames (limit 50 ms).
    void printWorst() const;
    double medianAverage() const { return percentile(m_averages, 0.5); }
    double medianWorst() const { return percentile(m_worst, 0.5); }

private:
    bool add(const QList<double>& framesMs);

    QList<double> m_averages;
    QList<double> m_worst;
    QList<double> m_all;
};

} // namespace velorin::bench
