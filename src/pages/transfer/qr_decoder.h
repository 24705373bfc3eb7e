#pragma once

#include <QImage>
#include <QStringList>

namespace velorin {

// The texts of every QR code zxing finds in a picture, in the order found; empty codes skipped.
QStringList decodeQrCodes(const QImage& picture);

} // namespace velorin
