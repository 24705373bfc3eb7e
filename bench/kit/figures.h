#pragma once

#include <QList>

namespace velorin::bench {

// The value at fraction `p` of `values` in order (0 the least, 0.5 the median, 1 the most);
// 0 when there are none.
double percentile(QList<double> values, double p);
// 0 when there are none.
double average(const QList<double>& values);

} // namespace velorin::bench
