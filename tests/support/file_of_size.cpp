/*
 * Fills a file with one repeated byte; each failed check returns from this function alone, so the
 * caller runs on.
 */
#include "support/file_of_size.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace velorin::test {

void writeFileOfSize(const QString& path, qint64 bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(qsizetype(bytes), 'x')), bytes);
}

} // namespace velorin::test
