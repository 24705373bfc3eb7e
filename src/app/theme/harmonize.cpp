#include "app/theme/harmonize.h"

namespace velorin {

QRgb harmonize(QRgb design, QRgb source)
{
    return design;  // TEMPORARY until the HCT port lands
}

} // namespace velorin
