/*
 * Divides a grid's width into equal columns, never fewer than one, and sizes the tiles to fill it.
 */
#include "components/tv/tv_grid.h"

#include <algorithm>
#include <cmath>

namespace velorin {

int TvGrid::columns(double width)
{
    return std::max(1, int(std::floor((width - 2 * kPadding) / kMinTile)));
}

double TvGrid::tileWidth(double width)
{
    const int n = columns(width);
    return std::max(0.0, (width - 2 * kPadding - kSpacing * (n - 1)) / n);
}

} // namespace velorin
