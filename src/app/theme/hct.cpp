/*
 * Measures hue, chroma and tone from a packed sRGB colour in one constructor that both factories
 * go through, so the stored values describe that colour.
 */
#include "app/theme/hct.h"

#include "app/theme/cam16.h"
#include "app/theme/color_math.h"
#include "app/theme/hct_solver.h"

namespace velorin {

Hct::Hct(QRgb argb) : m_argb(argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = colormath::lstarFromArgb(argb);
}

Hct Hct::fromArgb(QRgb argb)
{
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(hctsolver::solveToArgb(hue, chroma, tone));
}

} // namespace velorin
