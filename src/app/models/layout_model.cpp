/*
 * Reduces the window's size to two flags and signals only when one flips.
 */
#include "app/models/layout_model.h"

namespace velorin {

void LayoutModel::update(double width, double height)
{
    const bool landscape = width > height;
    // Both limits are strict: 1000 by 540 is landscape but not large, 1000 by 541 is both.
    const bool large = landscape ? height > 540 : width > 600;
    if (landscape == m_landscape && large == m_largeScreen)
        return;
    m_landscape = landscape;
    m_largeScreen = large;
    emit changed();
}

} // namespace velorin
