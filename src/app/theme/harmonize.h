#pragma once

#include <QRgb>

namespace velorin {

// `design` with its HCT hue turned toward `source`'s hue, the shorter way round, by half their
// difference and at most 15 degrees; its chroma and tone stay. A colour equal to `source` is returned as it is.
QRgb harmonize(QRgb design, QRgb source);

} // namespace velorin
