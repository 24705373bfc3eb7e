#include "pages/url_viewer/qr_matrix.h"

#include <qrencode.h>

#include <memory>

namespace velorin {

QrMatrix encodeQr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_L),
        QRcode_free);
    QrMatrix matrix;
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.dark.resize(matrix.size * matrix.size);
    for (int i = 0; i < matrix.size * matrix.size; ++i)
        matrix.dark[i] = code->data[i] & 1;
    return matrix;
}

} // namespace velorin
