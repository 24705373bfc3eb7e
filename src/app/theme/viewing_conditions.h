#pragma once

#include "app/theme/color_math.h"

namespace velorin {

// The CAM16 viewing conditions and the values the model derives from them once.
struct ViewingConditions {
    double n = 0;        // background luminance relative to the white
    double aw = 0;       // achromatic response of the white
    double nbb = 0;      // brightness induction factor
    double ncb = 0;      // chromatic induction factor
    double c = 0;        // surround exponent
    double nc = 0;       // surround chromatic induction
    colormath::Vec3 rgbD{};  // degree of adaptation per cone
    double fl = 0;       // luminance adaptation factor
    double flRoot = 0;   // fl^(1/4)
    double z = 0;        // lightness exponent base

    // `adaptingLuminance` in cd/m²; `backgroundLstar` the tone around the colour;
    // `surround` 0 (dark) .. 2 (average).
    static ViewingConditions make(const colormath::Vec3& whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);

    // sRGB's: a D65 white at 200/π · Y(L* 50) cd/m², a mid-grey background, average surround.
    static const ViewingConditions& standard();
};

} // namespace velorin
