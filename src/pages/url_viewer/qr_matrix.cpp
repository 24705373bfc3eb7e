/*
 * Encodes text with libqrencode and copies the result into a plain matrix of dark and light
 * modules, so callers never handle the library's own types.
 */
#include "pages/url_viewer/qr_matrix.h"

#include <qrencode.h>

#include <memory>

namespace velorin {

namespace {

QRecLevel levelOf(QrErrorCorrection level)
{
    switch (level) {
    case QrErrorCorrection::low: return QR_ECLEVEL_L;
    case QrErrorCorrection::medium: return QR_ECLEVEL_M;
    case QrErrorCorrection::quartile: return QR_ECLEVEL_Q;
    case QrErrorCorrection::high: return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_L;
}

} // namespace

QrMatrix encodeQr(const QString& text, QrErrorCorrection level)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest size that fits; the deleter frees its result on
    // both returns.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, levelOf(level)),
        QRcode_free);
    QrMatrix matrix;
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.dark.resize(matrix.size * matrix.size);
    // Only the lowest bit tells dark from light; the higher bits describe the module's role.
    for (int i = 0; i < matrix.size * matrix.size; ++i)
        matrix.dark[i] = code->data[i] & 1;
    return matrix;
}

} // namespace velorin
