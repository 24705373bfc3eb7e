#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace velorin {

// How much of a QR code may be lost and still read: about 7, 15, 25 or 30 % of its code words.
enum class QrErrorCorrection { low, medium, quartile, high };

// The modules of a QR code: `size` × `size`, row by row, true for dark.
struct QrMatrix {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark.at(y * size + x); }
};

// An empty matrix when the text cannot be encoded (also an empty text, which the encoder refuses).
QrMatrix encodeQr(const QString& text, QrErrorCorrection level = QrErrorCorrection::low);

} // namespace velorin
