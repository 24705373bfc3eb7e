#pragma once

#include <QRgb>

namespace velorin::hctsolver {

// The sRGB colour of that HCT hue (degrees), chroma and tone (L*). When no sRGB colour has that
// chroma at that hue and tone, the result keeps hue and tone and takes the highest chroma there is.
QRgb solveToArgb(double hueDegrees, double chroma, double lstar);

} // namespace velorin::hctsolver
