/*
 * Converts colours to CAM16 appearance values and back. The forward path goes from ARGB over XYZ
 * to cone signals, scales them by the viewing conditions, compresses them and derives hue,
 * lightness and chroma. The way back starts from j, chroma and hue alone, so changing q, m or s
 * does not alter the resulting colour. Both directions need the same viewing conditions to return
 * to the starting colour.
 */
#include "app/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velorin {

namespace cam16 {
const colormath::Mat3 xyzToCone = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
// Must stay below xyzToCone: objects in one source file are initialised in order of definition.
const colormath::Mat3 coneToXyz = colormath::inverse(xyzToCone);
} // namespace cam16

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

double signum(double v)
{
    return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0);
}

// Eccentricity of a hue, in radians.
double eccentricity(double hueRadians)
{
    return 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
}

} // namespace

namespace cam16 {

// The sign is split off because a fractional power of a negative number is NaN. The magnitude
// stays below 400: an input of 1 gives 400 / 28.13, about 14.22.
double adaptedResponse(double scaled)
{
    const double factor = std::pow(std::abs(scaled), 0.42);
    return signum(scaled) * 400.0 * factor / (factor + 27.13);
}

double scaledFromResponse(double adapted)
{
    const double magnitude = std::abs(adapted);
    // Solves adaptedResponse() for its power term: 14.22 gives about 1 again. Magnitudes above 400
    // would make the quotient negative, and max() turns that into 0 before the fractional power.
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueRadians(const colormath::Vec3& adapted)
{
    const auto [rA, gA, bA] = adapted;
    // redness-greenness and yellowness-blueness
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    // The result lies in -π..π, so fromXyz() still has to bring it into 0..360 degrees.
    return std::atan2(b, a);
}

colormath::Vec3 responsesFromJch(double j, double chroma, double hueRadians, const ViewingConditions& vc)
{
    // Black has j = 0 and would divide by zero. An alpha of 0 makes t, a and b zero as well, which
    // leaves three equal responses, a neutral colour.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double p1 = eccentricity(hueRadians) * (50000.0 / 13.0) * vc.nc * vc.ncb;
    // Undoes the lightness formula of fromXyz(), j = 100 · (ac / aw)^(c · z); likewise t above
    // undoes its chroma formula.
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    // The distance from neutral along the given hue; its cosine and sine parts are a and b.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    return {
        (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
        (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0,
    };
}

} // namespace cam16

Cam16 Cam16::fromArgb(QRgb argb, const ViewingConditions& vc)
{
    return fromXyz(colormath::xyzFromArgb(argb), vc);
}

Cam16 Cam16::fromXyz(const colormath::Vec3& xyz, const ViewingConditions& vc)
{
    const colormath::Vec3 cone = colormath::multiply(xyz, cam16::xyzToCone);
    colormath::Vec3 adapted{};
    for (int i = 0; i < 3; ++i)
        adapted[i] = cam16::adaptedResponse(vc.rgbD[i] * cone[i] * vc.fl / 100.0);
    const auto [rA, gA, bA] = adapted;
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    Cam16 cam;
    cam.hue = colormath::sanitizeDegrees(cam16::hueRadians(adapted) * degreesPerRadian);
    const double ac = p2 * vc.nbb;
    cam.j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    cam.q = 4.0 / vc.c * std::sqrt(cam.j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    // Hues below 20.14 move up one turn, 10 to 370 for example. The cosine in eccentricity() has a
    // period of one turn, so its value is the same up to rounding.
    const double huePrime = cam.hue < 20.14 ? cam.hue + 360.0 : cam.hue;
    const double p1 = 50000.0 / 13.0 * eccentricity(huePrime / degreesPerRadian) * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    cam.m = cam.chroma * vc.flRoot;
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    return cam;
}

Cam16 Cam16::fromJch(double j, double chroma, double hue, const ViewingConditions& vc)
{
    Cam16 cam;
    cam.hue = colormath::sanitizeDegrees(hue);
    cam.chroma = chroma;
    cam.j = j;
    cam.q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    cam.m = chroma * vc.flRoot;
    // Recovers the alpha that fromXyz() multiplies by √(j / 100), with black kept from dividing by
    // zero.
    const double alpha = j == 0 ? 0.0 : chroma / std::sqrt(j / 100.0);
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    return cam;
}

colormath::Vec3 Cam16::toXyz(const ViewingConditions& vc) const
{
    const colormath::Vec3 adapted = cam16::responsesFromJch(j, chroma, hue / degreesPerRadian, vc);
    colormath::Vec3 cone{};
    // Reverses the scaling of fromXyz() channel by channel, so fl and every rgbD entry must be
    // nonzero.
    for (int i = 0; i < 3; ++i)
        cone[i] = cam16::scaledFromResponse(adapted[i]) * 100.0 / vc.fl / vc.rgbD[i];
    return colormath::multiply(cone, cam16::coneToXyz);
}

QRgb Cam16::toArgb(const ViewingConditions& vc) const
{
    return colormath::argbFromXyz(toXyz(vc));
}

} // namespace velorin
