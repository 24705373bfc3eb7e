/*
 * Scrolls several times and judges the runs together. measure() passes each scroll's frame times
 * to add(), which keeps the run's mean, its worst frame and all its frames; report() prints the
 * three lists and compares the medians of the first two with the budgets. The lists are never
 * cleared, so a second measure() adds to the first and continues its numbering.
 */
#include "kit/frame_runs.h"

#include <algorithm>
#include <cstdio>

namespace velorin::bench {

bool FrameRuns::measure(QQuickWindow& window, QQuickItem* flickable, int runs, const FrameScroll& scroll)
{
    for (int i = 0; i < runs; ++i)
        if (!add(scrollFrames(window, flickable, scroll)))
            return false;
    return true;
}

bool FrameRuns::add(const QList<double>& framesMs)
{
    const int run = int(m_averages.size()) + 1;
    // Must come before max_element, whose result on an empty list cannot be read.
    if (framesMs.isEmpty()) {
        std::fprintf(stderr, "run %d: no frames\n", run);
        return false;
    }
    const double mean = average(framesMs);
    const double worst = *std::max_element(framesMs.begin(), framesMs.end());
    m_averages << mean;
    m_worst << worst;
    m_all << framesMs;
    std::printf("run %d: %lld frames, average %.2f ms, median %.2f ms, p99 %.2f ms, max %.2f ms\n", run,
                qlonglong(framesMs.size()), mean, percentile(framesMs, 0.5), percentile(framesMs, 0.99), worst);
    return true;
}

bool FrameRuns::report() const
{
    std::printf("frames over all runs: min %.2f ms, median %.2f ms, max %.2f ms\n", percentile(m_all, 0),
                percentile(m_all, 0.5), percentile(m_all, 1));
    std::printf("average frame per run: min %.2f, median %.2f, max %.2f ms (limit %.0f on the median run)\n",
                percentile(m_averages, 0), percentile(m_averages, 0.5), percentile(m_averages, 1), kAverageBudgetMs);
    std::printf("worst frame per run: min %.2f, median %.2f, max %.2f ms (limit %.0f on the median run)\n",
                percentile(m_worst, 0), percentile(m_worst, 0.5), percentile(m_worst, 1), kWorstBudgetMs);
    // Without runs both medians are 0 and would pass, hence the check for an empty list.
    return !m_averages.isEmpty() && medianAverage() < kAverageBudgetMs && medianWorst() < kWorstBudgetMs;
}

} // namespace velorin::bench
