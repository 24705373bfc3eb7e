#pragma once

#include <QRgb>

namespace velorin {

// A colour in the HCT space: CAM16 hue and chroma with CIELAB L* as tone.
// Built from hue, chroma and tone it holds the nearest sRGB colour, and reports that colour's own
// values (the chroma may be lower than asked where sRGB cannot reach it).
class Hct {
public:
    static Hct fromArgb(QRgb argb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    QRgb toArgb() const { return m_argb; }

private:
    explicit Hct(QRgb argb);

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    QRgb m_argb = 0;
};

} // namespace velorin
