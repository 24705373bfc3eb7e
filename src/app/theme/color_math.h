#pragma once

#include <QRgb>

#include <array>

// Colour-space conversions used by the HCT colour space: sRGB channels, linear RGB and
// CIE XYZ on a 0..100 scale (D65 white), CIE L*a*b*, and the L* tone.
namespace velorin::colormath {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 multiply(const Vec3& v, const Mat3& m);
Mat3 inverse(const Mat3& m);

// The D65 white point in XYZ.
inline constexpr Vec3 whitePointD65 = {95.047, 100.0, 108.883};
// Linear sRGB (0..100) to XYZ and back.
extern const Mat3 srgbToXyz;
extern const Mat3 xyzToSrgb;

// One 8-bit sRGB channel to linear 0..100.
double linearized(int channel);
// An sRGB channel on the scale 0..1 to linear 0..100.
double linearizedUnit(double normalized);
// Linear 0..100 to an 8-bit sRGB channel, rounded and clamped.
int delinearized(double linear);
// Linear 0..100 to the sRGB channel scale 0..255, neither rounded nor clamped.
double delinearizedExact(double linear);

Vec3 linearRgbFromArgb(QRgb argb);
QRgb argbFromLinearRgb(const Vec3& linear);
Vec3 xyzFromArgb(QRgb argb);
QRgb argbFromXyz(const Vec3& xyz);
Vec3 labFromArgb(QRgb argb);
QRgb argbFromLab(const Vec3& lab);

// Tone: L* of CIELAB, 0 (black) .. 100 (white).
double lstarFromArgb(QRgb argb);
double lstarFromY(double y);
double yFromLstar(double lstar);
// The grey of that tone.
QRgb argbFromLstar(double lstar);

// Degrees brought into [0, 360).
double sanitizeDegrees(double degrees);
// The angle between two hues, 0..180.
double differenceDegrees(double a, double b);

} // namespace velorin::colormath
