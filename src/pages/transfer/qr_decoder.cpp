/*
 * Finds QR codes in a picture with zxing, first at full size and then on smaller, smoothed copies
 * until one pass yields text.
 */
#include "pages/transfer/qr_decoder.h"

#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

namespace velorin {

namespace {

QStringList decodeOnce(const QImage& picture)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows gray's pixels, so gray must outlive the read. The row stride is passed
    // because QImage pads rows to 4 bytes: 401 pixels take 404.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        if (!text.isEmpty())
            texts << text;
    }
    return texts;
}

} // namespace

QStringList decodeQrCodes(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // A 1000x500 picture is retried at 400x200, then 200x100; a 300x300 one only at 200x200, as
    // copies are never enlarged.
    QStringList texts = decodeOnce(picture);
    // Rounded or finely drawn modules read better a little blurred.
    for (int side = 400; texts.isEmpty() && side >= 200; side /= 2)
        if (std::max(picture.width(), picture.height()) > side)
            texts = decodeOnce(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return texts;
}

} // namespace velorin
