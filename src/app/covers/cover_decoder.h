#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace velorin {

// Pictures larger than this are not decoded at all: a 20,000 × 20,000 PNG would need 1.6 GB.
struct CoverDecodeLimits {
    int maxSide = 12000;
    qint64 maxPixels = qint64(48) * 1000 * 1000;
};

// The picture of a file scaled while it is decoded so that it covers `drawnSize` (kept in
// proportion, never enlarged but a drawing (SVG); an invalid size decodes at full size). A file that is no picture,
// is cut off, or is larger than the limits by its header gives a null image.
QImage decodeCoverImage(const QString& path, QSize drawnSize = {}, CoverDecodeLimits limits = {});

// Whether decodeCoverImage would give a picture, by the file's header and end alone (no pixels
// are decoded): false for what it would refuse.
bool coverFileDecodes(const QString& path, CoverDecodeLimits limits = {});

} // namespace velorin
