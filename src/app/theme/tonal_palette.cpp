/*
 * Keeps only hue and chroma of an ARGB colour; its own tone is dropped and each requested tone
 * solved anew.
 */
#include "app/theme/tonal_palette.h"

#include "app/theme/hct.h"

namespace velorin {

TonalPalette TonalPalette::fromArgb(QRgb argb)
{
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma());
}

QRgb TonalPalette::tone(double tone) const
{
    return Hct::from(m_hue, m_chroma, tone).toArgb();
}

} // namespace velorin
