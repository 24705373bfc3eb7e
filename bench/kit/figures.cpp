/*
 * Reduces a list of measurements to one figure, by nearest rank or by mean.
 */
#include "kit/figures.h"

#include <algorithm>
#include <numeric>

namespace velorin::bench {

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ten values at p 0.99: 0.99 * 9 + 0.5 = 9.41, so index 9.
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

double average(const QList<double>& values)
{
    return values.isEmpty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

} // namespace velorin::bench
