#include "app/covers/cover_decoder.h"

#include <QFile>
#include <QImageReader>

namespace velorin {

namespace {

// The last bytes of the file, without the padding some servers put after a picture.
QByteArray fileEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return {};
    const qint64 tail = qMin<qint64>(file.size(), 64);
    file.seek(file.size() - tail);
    QByteArray end = file.read(tail);
    while (!end.isEmpty() && (end.back() == '\0' || end.back() == '\n' || end.back() == '\r' || end.back() == ' '))
        end.chop(1);
    return end;
}

// A JPEG decoder fills a cut-off picture with grey and calls it a success, a PNG one fails only
// when it reads the pixels: their end markers tell before.
bool isComplete(const QString& path, const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg")
        return fileEnd(path).endsWith("\xFF\xD9");
    if (format == "png")
        return fileEnd(path).endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8));
    return true;
}

// The reader's header check: a picture of a known format, within the limits, not cut off.
bool readable(QImageReader& reader, const QString& path, const CoverDecodeLimits& limits)
{
    if (!reader.canRead())
        return false;
    const QSize full = reader.size();
    if (!full.isValid() || full.width() > limits.maxSide || full.height() > limits.maxSide
        || qint64(full.width()) * full.height() > limits.maxPixels)
        return false;
    return isComplete(path, reader.format());
}

} // namespace

bool coverFileDecodes(const QString& path, CoverDecodeLimits limits)
{
    QImageReader reader(path);
    return readable(reader, path, limits);
}

QImage decodeCoverImage(const QString& path, QSize drawnSize, CoverDecodeLimits limits)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!readable(reader, path, limits))
        return {};
    const QSize full = reader.size();
    const QByteArray format = reader.format();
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
