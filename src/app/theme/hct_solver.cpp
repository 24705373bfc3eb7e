#include "app/theme/hct_solver.h"

#include "app/theme/cam16.h"
#include "app/theme/color_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

// Finding the colour works in linear RGB. First an exact answer is sought by Newton steps on the
// CAM16 lightness J that make the colour's luminance Y match the tone. When that colour falls
// outside the sRGB cube, the answer lies on the cube's surface: the plane of constant Y cuts the
// cube in a polygon whose hue runs round once, so bisection finds the edge that holds the hue and
// then narrows along it, stepping over the planes where a channel's 8-bit value changes.
namespace velorin::hctsolver {

namespace {

using colormath::Mat3;
using colormath::Vec3;

constexpr double pi = std::numbers::pi;

struct Tables {
    Mat3 scaledDiscountFromLinrgb;
    Mat3 linrgbFromScaledDiscount;
    Vec3 yFromLinrgb;
    // Linear values halfway between consecutive 8-bit channel values.
    std::array<double, 255> criticalPlanes;
};

const Tables& tables()
{
    static const Tables t = [] {
        const ViewingConditions& vc = ViewingConditions::standard();
        Tables out;
        const Mat3 toCone = [] {
            Mat3 m{};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 3; ++k)
                        m[r][c] += cam16::xyzToCone[r][k] * colormath::srgbToXyz[k][c];
            return m;
        }();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.scaledDiscountFromLinrgb[r][c] = toCone[r][c] * vc.rgbD[r] * vc.fl / 100.0;
        out.linrgbFromScaledDiscount = colormath::inverse(out.scaledDiscountFromLinrgb);
        out.yFromLinrgb = colormath::srgbToXyz[1];
        for (int i = 0; i < 255; ++i)
            out.criticalPlanes[i] = colormath::linearizedUnit((i + 0.5) / 255.0);
        return out;
    }();
    return t;
}

double sanitizeRadians(double angle)
{
    return std::fmod(angle + pi * 8.0, pi * 2.0);
}

// CAM16 hue of a linear RGB colour, in radians.
double hueOf(const Vec3& linrgb)
{
    const Vec3 scaled = colormath::multiply(linrgb, tables().scaledDiscountFromLinrgb);
    return cam16::hueRadians({cam16::adaptedResponse(scaled[0]), cam16::adaptedResponse(scaled[1]),
                              cam16::adaptedResponse(scaled[2])});
}

// True when going round from `a`, `b` comes before `c`.
bool inCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerpPoint(const Vec3& from, double t, const Vec3& to)
{
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
}

// The point of segment from..to whose `axis` coordinate is `coordinate`.
Vec3 setCoordinate(const Vec3& from, double coordinate, const Vec3& to, int axis)
{
    const double t = (coordinate - from[axis]) / (to[axis] - from[axis]);
    return lerpPoint(from, t, to);
}

bool isBounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

// The nth corner of the polygon where luminance `y` cuts the cube: the twelve cube edges, each
// crossed at most once; none when this edge does not reach `y`.
std::optional<Vec3> nthVertex(double y, int n)
{
    const Vec3& k = tables().yFromLinrgb;
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB;
        const double r = (y - g * k[1] - b * k[2]) / k[0];
        return isBounded(r) ? std::optional<Vec3>({r, g, b}) : std::nullopt;
    }
    if (n < 8) {
        const double b = coordA, r = coordB;
        const double g = (y - r * k[0] - b * k[2]) / k[1];
        return isBounded(g) ? std::optional<Vec3>({r, g, b}) : std::nullopt;
    }
    const double r = coordA, g = coordB;
    const double b = (y - r * k[0] - g * k[1]) / k[2];
    return isBounded(b) ? std::optional<Vec3>({r, g, b}) : std::nullopt;
}

// The polygon edge whose ends' hues enclose `targetHue`.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left{}, right{};
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const std::optional<Vec3> mid = nthVertex(y, n);
        if (!mid)
            continue;
        const double midHue = hueOf(*mid);
        if (!initialized) {
            left = right = *mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || inCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = *mid;
                rightHue = midHue;
            } else {
                left = *mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

int criticalPlaneBelow(double x)
{
    return int(std::floor(x - 0.5));
}

int criticalPlaneAbove(double x)
{
    return int(std::ceil(x - 0.5));
}

// The point of luminance `y` on the cube's surface with hue `targetHue`.
Vec3 bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(colormath::delinearizedExact(left[axis]));
            rPlane = criticalPlaneAbove(colormath::delinearizedExact(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(colormath::delinearizedExact(left[axis]));
            rPlane = criticalPlaneBelow(colormath::delinearizedExact(right[axis]));
        }
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, tables().criticalPlanes[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return lerpPoint(left, 0.5, right);
}

// The in-gamut colour of exactly that hue, chroma and luminance, or none.
std::optional<QRgb> findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions& vc = ViewingConditions::standard();
    const Tables& t = tables();
    // A first guess of J from the luminance.
    double j = std::sqrt(y) * 11.0;
    for (int round = 0; round < 5; ++round) {
        const Vec3 adapted = cam16::responsesFromJch(j, chroma, hueRadians, vc);
        const Vec3 scaled = {cam16::scaledFromResponse(adapted[0]), cam16::scaledFromResponse(adapted[1]),
                             cam16::scaledFromResponse(adapted[2])};
        const Vec3 linrgb = colormath::multiply(scaled, t.linrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return std::nullopt;
        const double fnj = t.yFromLinrgb[0] * linrgb[0] + t.yFromLinrgb[1] * linrgb[1] + t.yFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return std::nullopt;
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return std::nullopt;
            return colormath::argbFromLinearRgb(linrgb);
        }
        // Newton step on J, with Y taken as growing with J squared.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return std::nullopt;
}

} // namespace

QRgb solveToArgb(double hueDegrees, double chroma, double lstar)
{
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return colormath::argbFromLstar(lstar);
    const double hueRadians = colormath::sanitizeDegrees(hueDegrees) / 180.0 * pi;
    const double y = colormath::yFromLstar(lstar);
    if (const std::optional<QRgb> exact = findResultByJ(hueRadians, chroma, y))
        return *exact;
    return colormath::argbFromLinearRgb(bisectToLimit(y, hueRadians));
}

} // namespace velorin::hctsolver
