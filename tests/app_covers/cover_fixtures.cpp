/*
 * Makes picture bytes with Qt's own encoders and puts them on disk for the cover tests. One
 * variant starts as a valid 1 x 1 PNG and has its header patched to claim other dimensions.
 */
#include "cover_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace velorin::test {

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QByteArray pngBytes(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

QByteArray jpegBytes(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "JPEG");
}

QByteArray pngClaimingSize(QSize claimed)
{
    QByteArray bytes = pngBytes(QSize(1, 1));
    // signature (8), then the IHDR chunk: length (4), "IHDR" (4), width (4), height (4), ...
    qToBigEndian<quint32>(quint32(claimed.width()), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(claimed.height()), bytes.data() + 20);
    // A chunk's CRC covers its type and data: 4 + 13 = 17 bytes from offset 12, stored right
    // behind them at 29. With the old CRC a decoder could refuse the file for its checksum before
    // the claimed size matters.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17));
    qToBigEndian<quint32>(crc, bytes.data() + 29);
    return bytes;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace velorin::test
