#pragma once

#include "app/theme/color_math.h"
#include "app/theme/viewing_conditions.h"

#include <QRgb>

namespace velorin {

namespace cam16 {
// XYZ to the CAM16 cone responses, and back.
extern const colormath::Mat3 xyzToCone;
extern const colormath::Mat3 coneToXyz;

// The post-adaptation response of one cone signal already scaled by rgbD·fl/100, and its inverse.
double adaptedResponse(double scaled);
double scaledFromResponse(double adapted);
// Hue angle in radians of three adapted responses.
double hueRadians(const colormath::Vec3& adapted);
// The adapted responses of the colour of lightness `j`, `chroma` and hue (radians) under `vc`.
colormath::Vec3 responsesFromJch(double j, double chroma, double hueRadians, const ViewingConditions& vc);
} // namespace cam16

// A colour's appearance in the CAM16 model: hue in degrees, chroma, lightness J and the rest.
struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;
    double q = 0;
    double m = 0;
    double s = 0;

    static Cam16 fromArgb(QRgb argb, const ViewingConditions& vc = ViewingConditions::standard());
    static Cam16 fromXyz(const colormath::Vec3& xyz, const ViewingConditions& vc = ViewingConditions::standard());
    // The colour of lightness `j`, `chroma` and `hue` seen under `vc`.
    static Cam16 fromJch(double j, double chroma, double hue,
                         const ViewingConditions& vc = ViewingConditions::standard());

    colormath::Vec3 toXyz(const ViewingConditions& vc = ViewingConditions::standard()) const;
    QRgb toArgb(const ViewingConditions& vc = ViewingConditions::standard()) const;
};

} // namespace velorin
