#pragma once

#include <QImage>

namespace velorin {

// The picture blurred by a Gaussian of standard deviation `sigma` (pixels of the picture) on
// both axes, its edges extended outwards; at sigma 0 the picture itself. Beyond a few pixels of
// sigma the picture is first shrunk by box averages and the rest of the blur is done small, then
// enlarged again (the shrinking and the enlarging count towards sigma): the time stays that of a
// small blur whatever sigma is. Premultiplied ARGB32.
QImage gaussianBlurred(const QImage& image, double sigma);

} // namespace velorin
