/*
 * Runs a song card model against an environment that writes each navigation request into a string
 * list, so a test can compare what was asked for and in which order. A test builds a Card, hands
 * it a song through setItem where it needs one, and calls the model directly, with no QML loaded.
 * Key handling, the re-measure limit and the page locations are checked from data tables. The last
 * test also starts a queue through the fixture, because the playing state depends on that queue
 * and on the service's signal.
 */
#include "pages/tv_song_card/tv_song_card_model.h"

#include "player/page_info.h"
#include "support/queue_fixture.h"

#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace velorin;

namespace {

// The queue id "0_srv_sec_s1" differs from the item id "s1", so the expected locations below show
// which of the two the model used.
QueueItem song(int year = 2001)
{
    QueueItem item;
    item.id = "0_srv_sec_s1";
    item.serverId = "srv";
    item.itemId = "s1";
    item.title = "Blue Hour";
    item.artist = "Ana/Bo";
    item.album = "Nights";
    item.albumId = "al9";
    item.year = year;
    return item;
}

// A card whose navigation is recorded as "push <location>", "pop" and "artist <id>".
struct Card {
    // The callbacks capture this and append to calls, so a Card has to stay at the address where
    // it was built.
    explicit Card(bool replace = false, bool hasPlay = false)
    {
        TvSongCardEnvironment env;
        env.push = [this](const QString& location) { calls << "push " + location; };
        env.pop = [this] { calls << "pop"; };
        env.openArtist = [this](const QString& id) { calls << "artist " + id; };
        model = std::make_unique<TvSongCardModel>(f.service, env);
        model->setReplaceRoute(replace);
        model->setHasPlay(hasPlay);
    }
    // Declared before the model, so it is built first and destroyed last; the model is constructed
    // from its service.
    test::QueueFixture f;
    QStringList calls;
    std::unique_ptr<TvSongCardModel> model;
};

QVariantMap queryOf(const QString& location)
{
    QVariantMap map;
    // FullyDecoded undoes the percent escapes, so a value such as "year: 2001" compares as plain
    // text. A repeated key would keep its last value, since insert replaces.
    for (const auto& [k, v] : QUrlQuery(QUrl(location)).queryItems(QUrl::FullyDecoded))
        map.insert(k, v);
    return map;
}

} // namespace

class TestTvSongCardModel : public QObject {
    Q_OBJECT

private slots:
    // The top entry depends on the kind of card. With a play action it is the cover, so Up from
    // the title is Unhandled and moves within the card; without one it is the title, and the same
    // key gives Leave. The album is the bottom entry of both.
    void keyUpAtTheCardEdges_data()
    {
        QTest::addColumn<bool>("hasPlay");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("action");
        using M = TvSongCardModel;
        // Qt Test checks the type of streamed data against the column, so the enum values are cast
        // to int to match the int columns.
        QTest::newRow("row card: up from the cover leaves") << true << int(M::Cover) << int(Qt::Key_Up) << int(M::Leave);
        QTest::newRow("row card: up from the title moves") << true << int(M::Title) << int(Qt::Key_Up) << int(M::Unhandled);
        QTest::newRow("row card: down from the album leaves") << true << int(M::Album) << int(Qt::Key_Down) << int(M::Leave);
        QTest::newRow("row card: right passes to the row") << true << int(M::Title) << int(Qt::Key_Right) << int(M::Leave);
        QTest::newRow("row card: left passes to the row") << true << int(M::Cover) << int(Qt::Key_Left) << int(M::Leave);
        QTest::newRow("playing card: up from the title leaves") << false << int(M::Title) << int(Qt::Key_Up) << int(M::Leave);
        QTest::newRow("playing card: down from the artist moves") << false << int(M::Artist) << int(Qt::Key_Down) << int(M::Unhandled);
        QTest::newRow("playing card: down from the album leaves") << false << int(M::Album) << int(Qt::Key_Down) << int(M::Leave);
        QTest::newRow("playing card: right stays") << false << int(M::Album) << int(Qt::Key_Right) << int(M::Stay);
        QTest::newRow("playing card: left stays") << false << int(M::Title) << int(Qt::Key_Left) << int(M::Stay);
        QTest::newRow("enter is the entry's") << true << int(M::Cover) << int(Qt::Key_Return) << int(M::Unhandled);
        // A row of -1 names no entry. Up must then be Unhandled instead of counting as a step past
        // the top.
        QTest::newRow("no entry yet") << true << -1 << int(Qt::Key_Up) << int(M::Unhandled);
    }
    void keyUpAtTheCardEdges()
    {
        QFETCH(bool, hasPlay);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, action);
        Card c(false, hasPlay);
        QCOMPARE(c.model->keyReleased(row, key), action);
    }

    void focusEntersAtTheCoverOrTheAlbum()
    {
        Card rowCard(false, true);
        QCOMPARE(rowCard.model->entryOnFocus(), int(TvSongCardModel::Cover));
        Card playing(false, false);
        QCOMPARE(playing.model->entryOnFocus(), int(TvSongCardModel::Album));
    }

    // The limit is strict and works both ways: 400 to 390 or 410 differs by exactly 10 and keeps
    // the old measure, while 400 to 411 differs by 11 and asks for a new one. A first layout
    // starts from width 0.
    void remeasureOnlyPastTenPixels_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("again");
        QTest::newRow("first layout") << 0.0 << 400.0 << true;
        QTest::newRow("ten smaller") << 400.0 << 390.0 << false;
        QTest::newRow("ten larger") << 400.0 << 410.0 << false;
        QTest::newRow("eleven larger") << 400.0 << 411.0 << true;
        QTest::newRow("much smaller") << 400.0 << 200.0 << true;
    }
    void remeasureOnlyPastTenPixels()
    {
        QFETCH(double, width);
        QFETCH(double, available);
        QFETCH(bool, again);
        QCOMPARE(TvSongCardModel::needsRemeasure(width, available), again);
    }

    void textsFallBackToUnknown()
    {
        Card c;
        QCOMPARE(c.model->titleText(), QString("Unknown"));
        QCOMPARE(c.model->artistText(), QString("Unknown"));
        QCOMPARE(c.model->albumText(), QString("Unknown"));
        // without a song the title and album lead nowhere
        c.model->openTitle();
        c.model->openAlbum();
        c.model->openArtist();
        QVERIFY(c.calls.isEmpty());

        // The item travels as a QVariant, so the QueueItem has to be wrapped with fromValue.
        c.model->setItem(QVariant::fromValue(song()));
        QCOMPARE(c.model->titleText(), QString("Blue Hour"));
        QCOMPARE(c.model->artistText(), QString("Ana/Bo"));
        QCOMPARE(c.model->albumText(), QString("Nights"));
        QCOMPARE(c.model->cover().value("itemId").toString(), QString("s1"));
    }

    void entriesOpenTheirPages_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("title pushes") << false << "title" << QStringList{"push /song_info?id=s1"};
        QTest::newRow("title replaces") << true << "title" << QStringList{"pop", "push /song_info?id=s1"};
        // The artist entry hands over the song's item id, not the artist text "Ana/Bo".
        QTest::newRow("artist") << false << "artist" << QStringList{"artist s1"};
        QTest::newRow("artist pops first") << true << "artist" << QStringList{"pop", "artist s1"};
    }
    void entriesOpenTheirPages()
    {
        QFETCH(bool, replace);
        QFETCH(QString, entry);
        QFETCH(QStringList, calls);
        Card c(replace);
        c.model->setItem(QVariant::fromValue(song()));
        if (entry == "title")
            c.model->openTitle();
        else
            c.model->openArtist();
        // Comparing the whole list checks the order too: with replace on, "pop" has to come before
        // the new page is opened, and no further call may follow.
        QCOMPARE(c.calls, calls);
    }

    void albumOpensItsSongList_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("known year") << 2001 << "year: 2001";
        QTest::newRow("1970 is unknown") << 1970 << "year: Unknown";
        QTest::newRow("earlier is unknown") << 1901 << "year: Unknown";
    }
    void albumOpensItsSongList()
    {
        QFETCH(int, year);
        QFETCH(QString, subtitle);
        Card c;
        c.model->setItem(QVariant::fromValue(song(year)));
        c.model->openAlbum();
        // A failed QCOMPARE returns from the test, so calls[0] below is read only when there is an
        // entry.
        QCOMPARE(c.calls.size(), 1);
        QVERIFY(c.calls[0].startsWith("push /songs?"));
        // "push " is five characters long, so mid(5) leaves "/songs?..." for the query parser.
        const PageInfo info = PageInfo::fromMap(queryOf(c.calls[0].mid(5)));
        QCOMPARE(info.type, QString("album"));
        QCOMPARE(info.pageTitle, QString("Nights"));
        QCOMPARE(info.pageSubTitle, subtitle);
        QCOMPARE(info.id, QString("al9"));
        QVERIFY(!info.isSmartPlaylist);
    }

    void thePlayingSongShowsPauseAndItsMark()
    {
        Card c(false, true);
        const QList<SongRow> rows{test::songRow("1"), test::songRow("2")};
        test::storeSongs(rows);
        const QList<QueueItem> items = test::itemsOf(rows);
        // Index 0 makes items[0] the playing song. The queue has to be started and settled before
        // the card is asked about it.
        test::runTask(c.f.controller->playPlayQueue(test::pageQueue(items, 0)));
        c.f.settle();

        // This song is in the queue but is not the current one, which shows that being queued is
        // not enough.
        c.model->setItem(QVariant::fromValue(items[1]));
        QVERIFY(!c.model->isPlayingItem());
        c.model->setItem(QVariant::fromValue(items[0]));
        QVERIFY(c.model->isPlayingItem());
        QVERIFY(c.model->showPlayingMark());
        // The signal is emitted by hand, so the pause state is tested without real playback.
        emit c.f.service.playingChanged(true);
        QVERIFY(c.model->showPause());
        emit c.f.service.playingChanged(false);
        QVERIFY(!c.model->showPause());
        // a card without a play action shows no mark
        c.model->setHasPlay(false);
        QVERIFY(!c.model->showPlayingMark());
    }
};

QTEST_MAIN(TestTvSongCardModel)
#include "tst_tv_song_card_model.moc"
