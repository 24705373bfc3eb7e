#include "cache/cache_writer.h"
#include "support/run_task.h"

#include <QtTest>

#include <memory>

using namespace velorin;

namespace {

// `size` bytes that carry their place in the whole file, so a piece out of order or lost shows.
QByteArray pieceAt(qint64 offset, qsizetype size)
{
    QByteArray piece(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        piece[i] = char(((offset + i) * 7 + (offset + i) / 251) & 0xff);
    return piece;
}

} // namespace

class TestCacheWriter : public QObject {
    Q_OBJECT

private slots:
    // Small pieces are gathered into buffers of the writer's own, large ones are shared; the
    // file holds every byte in the order given, whichever way each piece came in.
    void theFileHoldsEveryPieceInOrder_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("throughSink");
        const int k = 1024;
        QList<int> trickle; // far more than one gathering buffer of small pieces
        for (int i = 0; i < 200; ++i)
            trickle << 3528 + i % 5;
        QTest::newRow("a trickle") << trickle << true;
        QTest::newRow("small, large, small") << QList<int>{800, 1200, 512 * k, 700, 64 * k - 1, 64 * k, 1} << true;
        QTest::newRow("one gathering buffer exactly full, then one byte")
            << QList<int>{64 * k - 1, 64 * k - 1, 64 * k - 1, 64 * k - 1, 4, 1} << false;
        QTest::newRow("large pieces only") << QList<int>{512 * k, 512 * k, 100 * k} << false;
        QTest::newRow("small pieces through write") << QList<int>{1, 10, 100, 1000, 10000} << false;
    }
    void theFileHoldsEveryPieceInOrder()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(bool, throughSink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song.flac");
        std::unique_ptr<CacheWriter> writer = CacheWriter::tryOpen(path);
        QVERIFY(writer);
        const std::shared_ptr<CacheSink> sink = writer->sink();

        QByteArray expected;
        for (int size : sizes) {
            const QByteArray piece = pieceAt(expected.size(), size);
            expected += piece;
            QVERIFY(throughSink ? sink->offer(piece) : writer->write(piece));
        }
        QCOMPARE(writer->written(), qint64(expected.size()));

        bool finished = false;
        bool ok = false;
        CacheWriter::commit(std::move(writer), [&](bool result) {
            finished = true;
            ok = result;
        });
        QVERIFY(test::waitUntil([&] { return finished; }, 10000));
        QVERIFY(ok);
        QVERIFY(!QFile::exists(cacheMarkerPath(path)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
    }
};

QTEST_GUILESS_MAIN(TestCacheWriter)
#include "tst_cache_writer.moc"
