#include "player/queue/play_next.h"

#include "support/queue_fixture.h"

#include <QtTest>

using namespace velorin;

class TestPlayNext : public QObject {
    Q_OBJECT

private slots:
    // The two keys are different texts: comparing the item's id with the server's item id
    // would never match, and "Play Next" would queue a song twice.
    void sameSongComparesRowKeys()
    {
        const SongRow row = test::songRow("7");
        QueueItem item;
        item.id = row.rowKey;
        item.itemId = row.id;
        QVERIFY(sameSongAsRow(item, row));
        QVERIFY(isPlayingSong(item, row));
        QVERIFY(!isPlayingSong(std::nullopt, row));

        QueueItem other;
        other.id = row.id;   // the server's item id in the wrong field
        QVERIFY(!sameSongAsRow(other, row));

        // A row without a key is no song of the queue, not even beside an item without an id.
        SongRow keyless = row;
        keyless.rowKey.clear();
        const QueueItem blank;
        QVERIFY(!sameSongAsRow(blank, keyless));
        QVERIFY(!isPlayingSong(blank, keyless));
    }

    void queueSongAfterCurrent_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("changed");
        // queue 0..4 playing song 2
        QTest::newRow("not queued: added after the current") << "9" << QStringList{"0", "1", "2", "9", "3", "4"} << true;
        QTest::newRow("queued later: moved up") << "4" << QStringList{"0", "1", "2", "4", "3"} << true;
        QTest::newRow("queued earlier: moved after") << "0" << QStringList{"1", "2", "0", "3", "4"} << true;
        QTest::newRow("the playing song: nothing") << "2" << QStringList{"0", "1", "2", "3", "4"} << false;
    }

    void queueSongAfterCurrent()
    {
        QFETCH(QString, song);
        QFETCH(QStringList, order);
        QFETCH(bool, changed);
        test::QueueFixture f;
        QList<SongRow> rows;
        for (int i = 0; i < 5; ++i)
            rows << test::songRow(QString::number(i));
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        test::runTask(f.controller->playAt(2));
        f.settle();

        QCOMPARE(velorin::queueSongAfterCurrent(*f.controller, test::songRow(song)), changed);
        QStringList itemIds;
        for (const QueueItem& item : f.controller->queue()->orderedItems())
            itemIds << item.itemId;
        QCOMPARE(itemIds, order);
        QCOMPARE(f.controller->currentItem()->itemId, QString("2"));   // what plays stays current
    }
};

QTEST_GUILESS_MAIN(TestPlayNext)
#include "tst_play_next.moc"
