/*
 * Sizes an option sheet: in a 400 by 800 window, 5 options without inset need 310, which is below
 * 400 and is used.
 */
#include "components/sheets/filter_section_sizing.h"

namespace velorin {

FilterSectionSize filterSectionSize(int optionCount, double windowWidth, double windowHeight, double bottomInset)
{
    FilterSectionSize size;
    const double estimate = 48.0 * optionCount + 70 + bottomInset;
    // An estimate of exactly half the window neither scrolls nor sets a height.
    size.scrolls = estimate > windowHeight / 2;
    const bool landscape = windowWidth > windowHeight;
    if (!landscape && estimate < windowHeight / 2)
        size.panelHeight = estimate;
    return size;
}

} // namespace velorin
