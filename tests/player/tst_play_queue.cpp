/*
 * Checks the play queue as plain data: which position follows or precedes the current one, which
 * song a position stands for, and how the queue and its page survive being stored and read back.
 * Most cases are table rows fed to a short test body. Songs are named s0, s1 and so on after their
 * place in `items`, so a row can name cached songs by number. Positions are a separate numbering:
 * they count in the play order, which maps each position to a song.
 */
#include "player/play_queue.h"
#include "player_fakes.h"

#include <QtTest>

#include <set>

using namespace velorin;

namespace {

// An empty `order` leaves the queue to use the songs' own order, as the last check of
// itemsFollowThePlayOrder confirms.
PlayQueue queueOf(int n, std::optional<int> current, PlayMode mode = PlayMode::all, QList<int> order = {})
{
    QList<QueueItem> items;
    for (int i = 0; i < n; ++i)
        items << test::song(QStringLiteral("s%1").arg(i));
    return PlayQueue(items, current, QStringLiteral("all_music"), mode, order);
}

// Table columns hold plain ints, so a negative value stands for no position.
std::optional<int> opt(int v) { return v < 0 ? std::nullopt : std::optional<int>(v); }

} // namespace

class TestPlayQueue : public QObject {
    Q_OBJECT
private slots:
    void walksThePlayOrder_data()
    {
        QTest::addColumn<int>("songs");
        QTest::addColumn<int>("current");          // -1: none
        QTest::addColumn<PlayMode>("mode");
        QTest::addColumn<QList<int>>("order");     // empty: identity
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QList<int>>("cached");    // item indices whose file exists
        // This column and `previous` are positions in the play order, not item indices.
        QTest::addColumn<int>("next");             // -1: none
        QTest::addColumn<int>("previous");

        const QList<int> none;
        QTest::newRow("empty queue") << 0 << 0 << PlayMode::all << none << true << false << none << -1 << -1;
        QTest::newRow("empty queue, no current") << 0 << -1 << PlayMode::all << none << true << false << none << -1 << -1;
        // Without a current position both directions answer position 0, the start of the order.
        QTest::newRow("no current position") << 3 << -1 << PlayMode::all << none << false << false << none << 0 << 0;
        // Repeating one song stays on the current position in both directions, even with loop off
        // and, in the next row, with nothing cached.
        QTest::newRow("one repeats") << 3 << 1 << PlayMode::one << none << false << false << none << 1 << 1;
        QTest::newRow("one repeats offline too") << 3 << 1 << PlayMode::one << none << true << true << none << 1 << 1;
        QTest::newRow("all, no loop, middle") << 3 << 1 << PlayMode::all << none << false << false << none << 2 << 0;
        QTest::newRow("all, no loop, last song ends") << 3 << 2 << PlayMode::all << none << false << false << none << -1 << 1;
        // Going back from the first position wraps to the last, 0 to 2, although loop is off; loop
        // limits only the way forward.
        QTest::newRow("all, no loop, previous of first is last")
            << 3 << 0 << PlayMode::all << none << false << false << none << 1 << 2;
        QTest::newRow("all, loop, last wraps to first") << 3 << 2 << PlayMode::all << none << true << false << none << 0 << 1;
        QTest::newRow("single song, loop") << 1 << 0 << PlayMode::all << none << true << false << none << 0 << 0;
        QTest::newRow("single song, no loop") << 1 << 0 << PlayMode::all << none << false << false << none << -1 << 0;
        // With nothing cached the search comes round to the current song and answers it, cached or
        // not. Without loop, in the next row, the way forward ends with none, but the way back
        // still answers the current position.
        QTest::newRow("offline, loop, nothing cached") << 3 << 1 << PlayMode::all << none << true << true << none << 1 << 1;
        QTest::newRow("offline, no loop, nothing cached") << 3 << 1 << PlayMode::all << none << false << true << none << -1 << 1;
        QTest::newRow("offline, loop, 0 and 2 cached, from 1")
            << 3 << 1 << PlayMode::all << none << true << true << QList<int>{0, 2} << 2 << 0;
        // Forward wraps from 2 to the cached song 0. Backward passes over song 1, which isn't
        // cached, and also lands on 0.
        QTest::newRow("offline, loop, 0 and 2 cached, from 2")
            << 3 << 2 << PlayMode::all << none << true << true << QList<int>{0, 2} << 0 << 0;
        // Forward passes over song 1 to reach 2; backward wraps from 0 straight to 2.
        QTest::newRow("offline, no loop, 0 and 2 cached, from 0")
            << 3 << 0 << PlayMode::all << none << false << true << QList<int>{0, 2} << 2 << 2;
        // positions count in the play order: position 2 plays song 1
        QTest::newRow("shuffled order, offline, song 1 cached")
            << 3 << 0 << PlayMode::shuffle << QList<int>{2, 0, 1} << true << true << QList<int>{1} << 2 << 2;
        // Shuffle mode draws no random number here: from position 1 the walk goes to 2 and 0, as
        // in the other modes, and the shuffling lies in `order` alone.
        QTest::newRow("shuffled order, online") << 3 << 1 << PlayMode::shuffle << QList<int>{2, 0, 1} << false << false
                                               << none << 2 << 0;
    }

    void walksThePlayOrder()
    {
        QFETCH(int, songs);
        QFETCH(int, current);
        QFETCH(PlayMode, mode);
        QFETCH(QList<int>, order);
        QFETCH(bool, loop);
        QFETCH(bool, offline);
        QFETCH(QList<int>, cached);
        QFETCH(int, next);
        QFETCH(int, previous);

        const PlayQueue queue = queueOf(songs, opt(current), mode, order);
        std::set<QString> cachedIds;
        for (int i : cached)
            cachedIds.insert(QStringLiteral("s%1").arg(i));
        // Left empty for the online rows, which makes every song count as playable. Offline it
        // answers by id, and the queue asks it about the songs it may step to.
        OfflineAvailability available;
        if (offline)
            available = [&](const QueueItem& item) { return cachedIds.count(item.id) > 0; };

        QCOMPARE(queue.nextIndex(loop, available), opt(next));
        // previousIndex takes no loop argument, in keeping with the rows where it wraps with loop
        // off.
        QCOMPARE(queue.previousIndex(available), opt(previous));
    }

    void itemsFollowThePlayOrder()
    {
        // There are three songs, so entry 7 points at none, and orderedItems leaves it out.
        // Position 1 holds entry 0, so the current song is s0.
        PlayQueue queue = queueOf(3, 1, PlayMode::shuffle, {2, 0, 7, 1});
        QList<QString> ids;
        for (const auto& item : queue.orderedItems())
            ids << item.id;
        QCOMPARE(ids, (QList<QString>{"s2", "s0", "s1"}));
        QCOMPARE(queue.currentSongIndex(), std::optional<int>(0));
        QCOMPARE(queue.currentItem()->id, QStringLiteral("s0"));

        QueueItem replaced = test::song(QStringLiteral("new"));
        queue.replaceCurrentItem(replaced);
        // The replacement goes through the play order too: position 1 maps to item 0, so item 0
        // changes and not item 1.
        QCOMPARE(queue.items[0].id, QStringLiteral("new"));

        // Position 2 holds entry 7. The position is within the order but has no song, so
        // currentItem must answer null and not read past the items.
        queue.currentIndex = 2;   // an entry outside the songs
        QVERIFY(!queue.currentItem());
        QVERIFY(!queueOf(0, 0).currentItem());
        QVERIFY(!queueOf(3, std::nullopt).currentItem());
        QCOMPARE(queueOf(3, 2).effectiveIndices, (QList<int>{0, 1, 2}));
    }

    void pageInfoMapForm_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<bool>("smart");
        // Only the exact text "true" counts. Other capitals don't, nor does a real boolean,
        // although a QVariant holding true converts to that same text.
        QTest::newRow("text true") << QVariantMap{{"isSmartPlaylist", "true"}} << true;
        QTest::newRow("capital TRUE") << QVariantMap{{"isSmartPlaylist", "TRUE"}} << false;
        QTest::newRow("boolean true") << QVariantMap{{"isSmartPlaylist", true}} << false;
        QTest::newRow("absent") << QVariantMap{} << false;
    }

    void pageInfoMapForm()
    {
        QFETCH(QVariantMap, map);
        QFETCH(bool, smart);
        const PageInfo read = PageInfo::fromMap(map);
        QCOMPARE(read.isSmartPlaylist, smart);
        QCOMPARE(read.type, QString(""));
        // toJson writes the flag as text, so a page read from an odd or empty map comes back equal
        // after another round.
        QCOMPARE(PageInfo::fromMap(read.toJson()), read);
    }

    void pageInfoRoundTrip()
    {
        const PageInfo info{QStringLiteral("song_list"), QStringLiteral("Mix"), QStringLiteral("42 songs"),
                            QStringLiteral("pl-9"), true};
        const QVariantMap map = info.toJson();
        QCOMPARE(map.value("isSmartPlaylist"), QVariant(QStringLiteral("true")));
        // QVariantMap sorts its keys, hence the alphabetical list. A field added to the stored
        // form has to be added here as well.
        QCOMPARE(map.keys(), (QStringList{"id", "isSmartPlaylist", "pageSubTitle", "pageTitle", "type"}));
        QCOMPARE(PageInfo::fromMap(map), info);
        QCOMPARE(PageInfo{}.toJson().value("isSmartPlaylist"), QVariant(QStringLiteral("false")));
    }

    void queueIdComesFromThePage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("queueId");
        QTest::newRow("all songs") << "all_music" << "" << "all_music";
        // The id is joined to the type with "=". With an empty id, as in the row above, the type
        // stands alone.
        QTest::newRow("album") << "album" << "1234" << "album=1234";
    }

    void queueIdComesFromThePage()
    {
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, queueId);
        PageInfo info;
        info.type = type;
        info.id = id;
        QCOMPARE(info.queueId(), queueId);
    }

    void storedFormRoundTrip()
    {
        PageInfo page;
        page.type = QStringLiteral("album");
        page.id = QStringLiteral("1234");
        // An order, page and position that differ from the defaults, so a field lost on the way
        // would show up in the comparisons below.
        const PlayQueue queue(queueOf(3, 1).items, 1, QStringLiteral("album=1234"), PlayMode::one, {2, 1, 0}, page, 65000);
        const QJsonObject json = queue.toJson();
        QCOMPARE(json.keys(), (QStringList{"currentIndex", "effectiveIndices", "id", "pageInfo", "playMode", "position"}));
        // The mode is stored as a number, so changing the enum's values would change the meaning
        // of queues already stored.
        QCOMPARE(json.value("playMode").toInt(), 2);

        const PlayQueue read = PlayQueue::fromJson(json);
        QCOMPARE(read.id, queue.id);
        QCOMPARE(read.effectiveIndices, queue.effectiveIndices);
        QCOMPARE(read.currentIndex, queue.currentIndex);
        QCOMPARE(read.position, qint64(65000));
        QCOMPARE(read.playMode, PlayMode::one);
        QCOMPARE(read.pageInfo, std::optional<PageInfo>(page));
        // The songs aren't part of the stored form; whoever reads a queue back has to fill `items`
        // before it has a current song.
        QVERIFY(read.items.isEmpty());
    }

    void storedFormDefaults()
    {
        // Fields that are absent take defaults: no order, shuffle mode and an empty page. A null
        // currentIndex reads as no current position.
        const PlayQueue bare = PlayQueue::fromJson(QJsonObject{{"id", "x"}, {"currentIndex", QJsonValue::Null}});
        QVERIFY(bare.effectiveIndices.isEmpty());
        QVERIFY(!bare.currentIndex);
        QCOMPARE(bare.playMode, PlayMode::shuffle);
        QCOMPARE(bare.pageInfo, std::optional<PageInfo>(PageInfo{}));
        // No current position is written as an explicit null and not left out, which is the form
        // read at the top of this test.
        QCOMPARE(PlayQueue().toJson().value("currentIndex").type(), QJsonValue::Null);
        // With neither id nor currentIndex the read throws, and doesn't fall back to defaults as
        // it does for the fields above.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PlayQueue::fromJson(QJsonObject{{"position", 3}}));
    }
};

QTEST_GUILESS_MAIN(TestPlayQueue)
#include "tst_play_queue.moc"
