/*
 * Converts colours between 8-bit sRGB, linear RGB, XYZ and L*a*b* by chaining small steps, with
 * XYZ as the hub. Input alpha is ignored and every QRgb returned is opaque. Results are rounded
 * and clamped to 8 bits, so a colour outside sRGB does not survive a round trip.
 */
#include "app/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace velorin::colormath {

namespace {

constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

double labF(double t)
{
    // Near zero a straight line replaces the cube root, whose slope grows without bound there. At
    // t = 0 it gives 16 / 116, which lstarFromY() turns into 0.
    return t > labEpsilon ? std::cbrt(t) : (labKappa * t + 16.0) / 116.0;
}

double labInvF(double ft)
{
    const double cube = ft * ft * ft;
    // Compares the cube, not ft, because labEpsilon is a limit on labF()'s input.
    return cube > labEpsilon ? cube : (116.0 * ft - 16.0) / labKappa;
}

int clampChannel(int v)
{
    return std::clamp(v, 0, 255);
}

} // namespace

// The sRGB primaries in XYZ, with Y the luminance weights.
const Mat3 srgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
// Has to follow srgbToXyz, which must be initialised before it is inverted.
const Mat3 xyzToSrgb = inverse(srgbToXyz);

// Treats v as a column: each result is one matrix row times v.
Vec3 multiply(const Vec3& v, const Mat3& m)
{
    Vec3 out{};
    for (int row = 0; row < 3; ++row)
        out[row] = v[0] * m[row][0] + v[1] * m[row][1] + v[2] * m[row][2];
    return out;
}

Mat3 inverse(const Mat3& m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    // The determinant divides every entry below, so the matrix must not be singular.
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{
        {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det},
    }};
}

double linearizedUnit(double normalized)
{
    // This limit is 0.0031308 · 12.92, the point where delinearizedExact() switches branches, so
    // both directions use matching pieces.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double linearized(int channel)
{
    return linearizedUnit(channel / 255.0);
}

double delinearizedExact(double linear)
{
    const double normalized = linear / 100.0;
    const double gamma = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return gamma * 255.0;
}

int delinearized(double linear)
{
    // Clamping comes after rounding: a linear value of 120 ends at 255 and a negative one at 0.
    return clampChannel(int(std::lround(delinearizedExact(linear))));
}

Vec3 linearRgbFromArgb(QRgb argb)
{
    return {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
}

QRgb argbFromLinearRgb(const Vec3& linear)
{
    return qRgb(delinearized(linear[0]), delinearized(linear[1]), delinearized(linear[2]));
}

Vec3 xyzFromArgb(QRgb argb)
{
    return multiply(linearRgbFromArgb(argb), srgbToXyz);
}

QRgb argbFromXyz(const Vec3& xyz)
{
    return argbFromLinearRgb(multiply(xyz, xyzToSrgb));
}

Vec3 labFromArgb(QRgb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / whitePointD65[0]);
    const double fy = labF(xyz[1] / whitePointD65[1]);
    const double fz = labF(xyz[2] / whitePointD65[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

QRgb argbFromLab(const Vec3& lab)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = lab[1] / 500.0 + fy;
    const double fz = fy - lab[2] / 200.0;
    return argbFromXyz({labInvF(fx) * whitePointD65[0], labInvF(fy) * whitePointD65[1],
                        labInvF(fz) * whitePointD65[2]});
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromArgb(QRgb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

QRgb argbFromLstar(double lstar)
{
    // The luminance weights add up to 1, so for a grey Y equals the linear channel value. Tone 50
    // gives Y of about 18.42 and channel 119.
    const int channel = delinearized(yFromLstar(lstar));
    return qRgb(channel, channel, channel);
}

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input: -390 becomes -30, then 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

double differenceDegrees(double a, double b)
{
    // Takes the shorter way round: 350 and 10 differ by 340, giving 180 - 160 = 20. Both hues must
    // already lie within one turn, or the result can go negative.
    return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

} // namespace velorin::colormath
