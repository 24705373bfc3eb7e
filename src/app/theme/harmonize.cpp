#include "app/theme/harmonize.h"

#include "app/theme/color_math.h"
#include "app/theme/hct.h"

#include <algorithm>

namespace velorin {

QRgb harmonize(QRgb design, QRgb source)
{
    // Rebuilding a colour from its own HCT values may land one step away, so an equal colour is
    // returned untouched.
    if (design == source)
        return design;
    const Hct from = Hct::fromArgb(design);
    const Hct to = Hct::fromArgb(source);
    const double rotation = std::min(colormath::differenceDegrees(from.hue(), to.hue()) * 0.5, 15.0);
    // Turn the shorter way round.
    const double direction = colormath::sanitizeDegrees(to.hue() - from.hue()) <= 180.0 ? 1.0 : -1.0;
    const double hue = colormath::sanitizeDegrees(from.hue() + rotation * direction);
    return Hct::from(hue, from.chroma(), from.tone()).toArgb();
}

} // namespace velorin
