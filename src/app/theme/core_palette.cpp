/*
 * Derives six tonal palettes from the HCT hue and chroma of one seed.
 */
#include "app/theme/core_palette.h"

#include "app/theme/hct.h"

#include <algorithm>

namespace velorin {

CorePalette CorePalette::fromSeed(QRgb seed)
{
    const Hct hct = Hct::fromArgb(seed);
    const double hue = hct.hue();
    // Primary has a chroma floor of 48: a seed with 20 gets 48, one with 70 keeps 70. Error
    // ignores the seed.
    return {
        .primary = TonalPalette(hue, std::max(48.0, hct.chroma())),
        .secondary = TonalPalette(hue, 16.0),
        .tertiary = TonalPalette(hue + 60.0, 24.0),
        .neutral = TonalPalette(hue, 4.0),
        .neutralVariant = TonalPalette(hue, 8.0),
        .error = TonalPalette(25.0, 84.0),
    };
}

} // namespace velorin
