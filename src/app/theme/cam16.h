#pragma once

#include "app/theme/color_math.h"
#include "app/theme/viewing_conditions.h"

#include <QRgb>

namespace velorin {

namespace cam16 {
// XYZ to the CAM16 cone responses, and back.
extern const colormath::Mat3 xyzToCone;
extern const colormath::Mat3 coneToXyz;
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
