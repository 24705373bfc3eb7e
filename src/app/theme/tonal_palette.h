#pragma once

#include <QRgb>

namespace velorin {

// The colours of one HCT hue and chroma across the tones 0 (black) .. 100 (white).
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    static TonalPalette fromArgb(QRgb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    QRgb tone(double tone) const;

private:
    double m_hue;
    double m_chroma;
};

} // namespace velorin
