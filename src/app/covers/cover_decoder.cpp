#include "app/covers/cover_decoder.h"

#include <QFile>
#include <QImageReader>

namespace velorin {

namespace {

// A JPEG decoder fills a cut-off picture with grey and calls it a success; the end marker tells.
bool jpegIsComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return false;
    const qint64 tail = qMin<qint64>(file.size(), 64);
    file.seek(file.size() - tail);
    QByteArray end = file.read(tail);
    while (!end.isEmpty() && (end.back() == '\0' || end.back() == '\n' || end.back() == '\r' || end.back() == ' '))
        end.chop(1);
    return end.endsWith("\xFF\xD9");
}

} // namespace

QImage decodeCoverImage(const QString& path, QSize drawnSize, CoverDecodeLimits limits)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    const QSize full = reader.size();
    if (!full.isValid() || full.width() > limits.maxSide || full.height() > limits.maxSide
        || qint64(full.width()) * full.height() > limits.maxPixels)
        return {};
    const QByteArray format = reader.format();
    if ((format == "jpeg" || format == "jpg") && !jpegIsComplete(path))
        return {};
    if (drawnSize.isValid() && !drawnSize.isEmpty()) {
        const QSize scaled = full.scaled(drawnSize, Qt::KeepAspectRatioByExpanding);
        // a drawing is drawn at any size alike
        const bool vector = format == "svg" || format == "svgz";
        if (vector || (scaled.width() < full.width() && scaled.height() < full.height()))
            reader.setScaledSize(scaled);
    }
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace velorin
