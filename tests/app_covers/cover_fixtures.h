#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace velorin::test {

// A real picture file's bytes, made in memory.
QByteArray pngBytes(QSize size = QSize(8, 8), QColor colour = Qt::red);
QByteArray jpegBytes(QSize size = QSize(32, 32), QColor colour = Qt::blue);
// A small PNG whose header claims the given size (its pixels would not fit in memory).
QByteArray pngClaimingSize(QSize claimed);
// Writes the bytes to `folder`/`name` and answers the path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

} // namespace velorin::test
