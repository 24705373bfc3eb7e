#pragma once

#include "app/theme/tonal_palette.h"

#include <QRgb>

namespace velorin {

// The six palettes a Material 3 scheme draws its roles from, all derived from one seed colour:
// the accents keep the seed's hue (the third turned by 60 degrees), the neutrals nearly grey.
struct CorePalette {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    static CorePalette fromSeed(QRgb seed);
};

} // namespace velorin
