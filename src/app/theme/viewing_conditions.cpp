/*
 * Works out, from a white point and its surroundings, the constants that CAM16 conversions reuse.
 * The order inside make matters: the adaptation values rgbD and fl come first, because the white's
 * own response aw is computed from them.
 */
#include "app/theme/viewing_conditions.h"

#include "app/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velorin {

namespace {

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

ViewingConditions ViewingConditions::make(const colormath::Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    // A pure black background is outside the model.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const colormath::Vec3 cone = colormath::multiply(whitePoint, cam16::xyzToCone);
    // A surround of 0, 1 or 2 gives f 0.8, 0.9 or 1.0, and c follows in two straight pieces that
    // meet at 0.59: 0.525, 0.59, 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0
                                     : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // At d = 1 a cone is scaled fully to the white (100 / cone), at d = 0 the factor is 1 and
    // nothing adapts.
    d = std::clamp(d, 0.0, 1.0);

    ViewingConditions vc;
    vc.nc = f;
    vc.c = c;
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / cone[i]) + 1.0 - d;
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    vc.flRoot = std::pow(vc.fl, 0.25);
    vc.n = colormath::yFromLstar(backgroundLstar) / whitePoint[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    // Needs n above zero, which the lower bound on backgroundLstar provides.
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);
    vc.ncb = vc.nbb;
    colormath::Vec3 adapted{};
    for (int i = 0; i < 3; ++i)
        adapted[i] = cam16::adaptedResponse(vc.fl * vc.rgbD[i] * cone[i] / 100.0);
    vc.aw = (2.0 * adapted[0] + adapted[1] + 0.05 * adapted[2]) * vc.nbb;
    return vc;
}

const ViewingConditions& ViewingConditions::standard()
{
    // Built on the first call and shared afterwards; the adapting luminance comes to about 11.7
    // cd/m².
    static const ViewingConditions vc = make(colormath::whitePointD65,
                                             200.0 / std::numbers::pi * colormath::yFromLstar(50.0) / 100.0,
                                             50.0, 2.0, false);
    return vc;
}

} // namespace velorin
