#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace velorin {

// The modules of a QR code (error correction level L): `size` × `size`, row by row, true for dark.
struct QrMatrix {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark.at(y * size + x); }
};

// An empty matrix when the text cannot be encoded (also an empty text, which the encoder refuses).
QrMatrix encodeQr(const QString& text);

} // namespace velorin
