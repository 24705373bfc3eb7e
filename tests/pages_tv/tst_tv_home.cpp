// The TV home: its rules over fakes (what each card shows and what selecting it opens or
// plays), and the page driven by key events: Up and Down between rows keep the column, the
// keys at the page's edges go to its owner, Enter opens an album.
#include "tv_fixture.h"

#include "app/models/playlists_model.h"
#include "app/router/app_router.h"
#include "pages/lists/song_list_controller.h"
#include "pages/tv_home/home_loading_indicator.h"
#include "pages/tv_home/tv_home_controller.h"
#include "player/page_info.h"
#include "support/run_task.h"

#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Rebuilds the PageInfo that a pushed location carries in its query, so a test can check the
// opened page field by field. When nothing was pushed, the caller's value(0) is an empty string,
// which gives an empty query and so an empty map.
PageInfo infoOf(const QString& location)
{
    const QUrl url(location);
    QVariantMap query;
    const QUrlQuery items(url);
    // FullyDecoded turns percent escapes back into characters, so "Daily%20Recommended" arrives as
    // "Daily Recommended", the form the comparisons use. If a key is repeated, insert() keeps the
    // last value.
    for (const auto& [key, value] : items.queryItems(QUrl::FullyDecoded))
        query.insert(key, value);
    return PageInfo::fromMap(query);
}

// A row with just enough song data for a playlist card. The size is a parameter because the
// playlists test varies it to get a card with and without a cover.
SongRow sizedSong(const QString& id, qint64 size)
{
    Song s;
    s.id = id;
    s.title = id;
    s.size = size;
    s.serverId = QStringLiteral("S1");
    return SongRow(s, QStringLiteral("row-") + id);
}

// A TV home controller over the fixture's home model and fakes for the rest.
struct Home {
    // Declared above the controller and so destroyed after it: the controller holds callbacks that
    // reach into this struct and into the fixture's home model.
    TvFixture tv;
    EventBus bus;
    // The loader answers with an empty list, so playlists appear only when a test calls
    // setPlaylists(). The bus has to stand above this member, since it is passed to the
    // constructor here.
    PlaylistsModel playlists{bus, []() -> QCoro::Task<QList<SongListRow>> { co_return QList<SongListRow>(); }};
    // These plain fields are read through the callbacks at each call, so a test may change them
    // after the controller is built.
    bool playing = false;
    QString currentId;
    bool audioStation = false;
    bool albumMode = false;
    // What the controller asked for, in order: locations to open and card indices to play. Tests
    // read value(0) as the first request.
    QStringList pushed;
    QList<int> played;
    std::unique_ptr<TvHomeController> controller;

    explicit Home(int albums = 3, int songs = 4) : tv(albums, songs)
    {
        TvHomeEnvironment env;
        // The callbacks keep the this pointer, so a Home has to stay where it was built.
        env.model = [this] { return tv.home.get(); };
        env.playlists = [this] { return &playlists; };
        env.albumMode = [this] { return albumMode; };
        env.isPlaying = [this] { return playing; };
        env.currentItemId = [this] { return currentId; };
        env.audioStation = [this] { return audioStation; };
        // A fixed time, so that texts like "3 days ago" do not depend on the day the test runs.
        env.now = [] { return QDateTime(QDate(2026, 3, 9), QTime(10, 0)); };
        env.watched = [] { return QList<QObject*>(); };
        env.push = [this](const QString& location) { pushed << location; };
        env.play = [this](SongListController&, int index) { played << index; };
        controller = std::make_unique<TvHomeController>(env);
        controller->setModelObject(tv.home.get());
    }
    // An index past the row's end gives an invalid variant and so an empty map, in which every
    // lookup yields an empty value.
    QVariantMap card(int row, int index) const { return controller->cards(row).value(index).toMap(); }
};

} // namespace

// Each slot builds its own fixture, so the slots share no state except the application-wide
// AppRouter, which the last one uses and restores. A slot ending in _data fills the table for the
// slot of the same name, which then runs once for each row.
class TestTvHome : public QObject {
    Q_OBJECT

private slots:
    void songCardsOfferToStart_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QList<bool>>("offers");
        // s1 is the second card in both song rows, so only position 1 turns false. The flag needs
        // both conditions: the next row has the matching id without playback, and the third has
        // playback with another id.
        QTest::newRow("the song playing offers nothing") << true << QStringLiteral("s1") << QList<bool>{true, false, true, true};
        QTest::newRow("paused: every song can start") << false << QStringLiteral("s1") << QList<bool>{true, true, true, true};
        QTest::newRow("another song playing") << true << QStringLiteral("x") << QList<bool>{true, true, true, true};
    }
    void songCardsOfferToStart()
    {
        QFETCH(bool, playing);
        QFETCH(QString, current);
        QFETCH(QList<bool>, offers);
        Home home;
        QVERIFY(waitUntil([&] { return home.tv.settled(); }));
        home.playing = playing;
        home.currentId = current;
        // The two fields set above tell nobody that they changed, so the home model's signal is
        // emitted by hand before the cards are read.
        home.tv.home->changed();
        for (int row : {int(TvHomeController::RecentlyPlayedRow), int(TvHomeController::FrequentlyPlayedRow)}) {
            // Collecting the whole row and comparing lists also checks the number of cards, which
            // has to be the four that the default Home serves.
            QList<bool> got;
            for (const QVariant& card : home.controller->cards(row))
                got << card.toMap().value(QStringLiteral("playing")).toBool();
            QCOMPARE(got, offers);
        }
        // album cards carry no badge
        QVERIFY(!home.card(TvHomeController::RandomRow, 0).contains(QStringLiteral("playing")));
    }

    // A song card is played by its index in the row, while an album card opens a page. The two
    // recording lists keep these outcomes apart.
    void selectingCards()
    {
        Home home;
        QVERIFY(waitUntil([&] { return home.tv.settled(); }));
        home.controller->selectCard(TvHomeController::RecentlyPlayedRow, 2);
        QCOMPARE(home.played, QList<int>{2});
        home.controller->selectCard(TvHomeController::RandomRow, 1);
        // Card 1 is album a1, as the ids count from zero. Its year travels in the location as the
        // page's subtitle.
        const PageInfo album = infoOf(home.pushed.value(0));
        QCOMPARE(album.type, QStringLiteral("album"));
        QCOMPARE(album.id, QStringLiteral("a1"));
        QCOMPARE(album.pageSubTitle, QStringLiteral("year: 2001"));
        // a card past the row's end does nothing
        home.controller->selectCard(TvHomeController::RandomRow, 99);
        // The sizes checked below are still those of the two earlier selections, so a stray push
        // or play would turn a 1 into a 2.
        home.controller->selectCard(TvHomeController::FrequentlyPlayedRow, 99);
        QCOMPARE(home.pushed.size(), 1);
        QCOMPARE(home.played.size(), 1);
    }

    void tiles_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("daily") << 0 << QStringLiteral("suggest") << QStringLiteral("Daily Recommended");
        QTest::newRow("favourites") << 1 << QStringLiteral("starred_music") << QStringLiteral("Favorite Songs");
        QTest::newRow("local") << 2 << QStringLiteral("local_music") << QStringLiteral("Local");
    }
    // Does not wait for the fixture to settle, so the tiles must answer whether or not the rows
    // have loaded.
    void tiles()
    {
        QFETCH(int, index);
        Home home;
        home.controller->selectTile(index);
        const PageInfo info = infoOf(home.pushed.value(0));
        QTEST(info.type, "type");
        QTEST(info.pageTitle, "title");
        // The label on the tile and the title of the page it opens are held to the same table
        // column, so they cannot drift apart.
        QTEST(home.controller->tiles().value(index).toMap().value(QStringLiteral("title")).toString(), "title");
        QVERIFY(!info.isSmartPlaylist);
    }

    // Every tile title shows whole, on the focused and the other tiles, in both languages.
    void tileTitlesShowWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh");
    }
    void tileTitlesShowWhole()
    {
        QFETCH(QString, locale);
        // The pointer from qPrintable() is valid only until this declaration ends, so the fixture
        // has to be done with it or have copied it by then.
        TvFixture tv(2, 2, qPrintable(locale));
        QVERIFY(tv.loadHome({1920, 1080}));
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        // The first pass sends no key, and the next two send one Right each. All three titles are
        // checked in each pass, which makes nine combinations of focus and title.
        for (int focus = 0; focus < 3; ++focus) {
            if (focus > 0)
                tv.key(Qt::Key_Right);
            QCOMPARE(tv.focused(), QStringLiteral("tvHomeTile_%1").arg(focus));
            // Looks the title up anew at each call, so no item pointer is kept while the tiles
            // animate. Returns null when the tile has no such child.
            auto titleOf = [&](int index) -> QQuickItem* {
                for (QQuickItem* item : tv.view->get(QStringLiteral("tvHomeTile_%1").arg(index))->findChildren<QQuickItem*>())
                    if (item->objectName() == QLatin1String("tvHomeTileTitle"))
                        return item;
                return nullptr;
            };
            // The polling below uses the result of titleOf() without a check, so a missing title
            // has to stop the test here.
            for (int index = 0; index < 3; ++index)
                QVERIFY(titleOf(index));
            // once the focus animation is over, no title is cut
            QVERIFY2(waitUntil([&] {
                // A Text item reports truncated when its text is elided or cut to its line limit.
                // The wait ends when one poll finds all three titles whole.
                for (int index = 0; index < 3; ++index)
                    if (titleOf(index)->property("truncated").toBool())
                        return false;
                return true;
            }), qPrintable(QStringLiteral("with the focus on %1").arg(focus)));
        }
    }

    // The tiles show their pictures; an album card without a cover shows the app icon.
    void tilesAndCoverlessCardsShowPictures()
    {
        TvFixture tv(2, 2);
        QVERIFY(tv.loadHome({1280, 720}));
        QVERIFY(waitUntil([&] { return tv.settled(); }));
        auto childOf = [&](const QString& parent, const char* name) -> QQuickItem* {
            for (QQuickItem* item : tv.view->get(parent)->findChildren<QQuickItem*>())
                if (item->objectName() == QLatin1String(name))
                    return item;
            return nullptr;
        };
        for (int index = 0; index < 3; ++index) {
            QQuickItem* picture = childOf(QStringLiteral("tvHomeTile_%1").arg(index), "tvHomeTilePicture");
            QVERIFY(picture);
            // Images may load asynchronously, so the status is polled. A failure prints the
            // picture's source.
            QVERIFY2(waitUntil([&] { return picture->property("status").toInt() == 1; }), // Image.Ready
                     qPrintable(picture->property("source").toString()));
        }
        // the random albums (row 4) have no covers on the fake server
        QVERIFY(waitUntil([&] { return tv.view->find(QStringLiteral("tvHomeCard_4_0"), true) != nullptr; }));
        // Card names are built from row and index, so tvHomeCard_4_0 is the first card of the
        // random albums.
        QQuickItem* mark = childOf(QStringLiteral("tvHomeCard_4_0"), "tvCoverMark");
        QVERIFY(mark);
        // Both conditions must hold together: a loaded icon could still be hidden, and a visible
        // one could still be empty.
        QVERIFY(waitUntil([&] { return mark->isVisible() && mark->property("status").toInt() == 1; }));
    }

    void playlists_data()
    {
        QTest::addColumn<bool>("audioStation");
        QTest::addColumn<bool>("smart");
        QTest::addColumn<qint64>("firstSize");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("hasCover");
        QTest::newRow("created three days ago") << false << false << qint64(10) << QStringLiteral("Created at: 3 days ago") << true;
        QTest::newRow("audio station: no subtitle") << true << false << qint64(10) << QString() << true;
        // Two inputs differ from the first row: the playlist is smart and its first song has size
        // 0. The subtitle stays, and the cover goes.
        QTest::newRow("smart, first song without size") << false << true << qint64(0) << QStringLiteral("Created at: 3 days ago") << false;
    }
    void playlists()
    {
        QFETCH(bool, audioStation);
        QFETCH(bool, smart);
        QFETCH(qint64, firstSize);
        Home home;
        home.audioStation = audioStation;
        SongListRow playlist;
        playlist.itemId = QStringLiteral("p1");
        playlist.name = QStringLiteral("Road");
        // Exactly three days before the time that Home passes as now, 9 March at 10:00.
        playlist.createTime = QDateTime(QDate(2026, 3, 6), QTime(10, 0));
        // Rules that are set at all mark the playlist as smart, even an empty JSON object. A plain
        // playlist leaves the field at its default.
        if (smart)
            playlist.rules = QStringLiteral("{}");
        playlist.songs = {sizedSong(QStringLiteral("first"), firstSize)};
        // The model is filled directly, so this test has no load to wait for.
        home.playlists.setPlaylists({playlist});
        const QVariantMap card = home.card(TvHomeController::PlaylistsRow, 0);
        QCOMPARE(card.value(QStringLiteral("title")).toString(), QStringLiteral("Road"));
        QTEST(!card.value(QStringLiteral("cover")).toMap().isEmpty(), "hasCover");
        home.controller->selectCard(TvHomeController::PlaylistsRow, 0);
        const PageInfo info = infoOf(home.pushed.value(0));
        QCOMPARE(info.type, QStringLiteral("song_list"));
        QCOMPARE(info.id, QStringLiteral("p1"));
        QCOMPARE(info.isSmartPlaylist, smart);
        QTEST(info.pageSubTitle, "subtitle");
    }

    // Without songs and playlists the rows between the tiles and the random albums are skipped in
    // both directions. Below the last row the answer is -1, for no row.
    void rowsAcrossHiddenOnes()
    {
        Home home(3, 0);  // no played songs, no playlists
        QVERIFY(waitUntil([&] { return home.tv.settled(); }));
        QCOMPARE(home.controller->rowBelow(TvHomeController::TilesRow), int(TvHomeController::RandomRow));
        QCOMPARE(home.controller->rowAbove(TvHomeController::RandomRow), int(TvHomeController::TilesRow));
        QCOMPARE(home.controller->rowBelow(TvHomeController::RandomRow), -1);
    }

    void loadingLabel_data()
    {
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<int>("loading");
        QTest::addColumn<QString>("label");
        QTest::newRow("a connection's text wins over the loads") << true << 2 << QStringLiteral("Connecting");
        // The 2 is the loading count, not the number of background tasks: the next row runs with
        // the same two tasks and a count of 0, and expects no label.
        QTest::newRow("downloads and data loads are not shown") << false << 2 << QStringLiteral("Loading recommended data (2)");
        QTest::newRow("nothing runs") << false << 0 << QString();
    }
    void loadingLabel()
    {
        QFETCH(bool, connecting);
        QFETCH(int, loading);
        QFETCH(QString, label);
        QList<BackgroundTaskEvent> tasks{BackgroundTaskEvent{BackgroundTaskType::downloadAudio, true},
                                         BackgroundTaskEvent{BackgroundTaskType::loadingData, true}};
        if (connecting) {
            BackgroundTaskEvent connect{BackgroundTaskType::connectServer, true};
            connect.text = QStringLiteral("Connecting");
            tasks.append(connect);
        }
        const auto got = HomeLoadingIndicatorState::labelFor(tasks, loading);
        // An empty label in the table stands for no value. An optional that holds an empty string
        // would fail here, although the next comparison would accept it.
        QCOMPARE(got.has_value(), !label.isEmpty());
        QCOMPARE(got.value_or(QString()), label);
    }

    void downKeepsTheColumn_data()
    {
        QTest::addColumn<int>("albums");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("rightSteps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("onto a row as long") << 6 << 2 << 3 << QStringLiteral("tvHomeCard_3_3");
        QTest::newRow("onto a longer row") << 12 << 3 << 3 << QStringLiteral("tvHomeCard_4_3");
        // Column 3 does not exist in a row of two albums, so the focus lands on the last index, 2
        // - 1 = 1. With the 12 albums of the case above, column 3 is kept.
        QTest::newRow("onto a shorter row: its last card") << 2 << 3 << 3 << QStringLiteral("tvHomeCard_4_1");
    }
    void downKeepsTheColumn()
    {
        QFETCH(int, albums);
        QFETCH(int, from);
        QFETCH(int, rightSteps);
        QFETCH(QString, expected);
        // Eight songs make both song rows long enough for the three steps to the right.
        TvFixture tv(albums, 8);
        QVERIFY(tv.loadHome());
        QVERIFY(waitUntil([&] { return tv.settled(); }));
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        // tiles, then (no playlists) Recently Played
        for (int row = 0; row < from - 1; ++row)
            tv.key(Qt::Key_Down);
        // Row 1 is hidden without playlists, so the first Down reaches row 2: starting from row 2
        // takes one press, and from row 3 two.
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeCard_%1_0").arg(from));
        for (int i = 0; i < rightSteps; ++i)
            tv.key(Qt::Key_Right);
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeCard_%1_%2").arg(from).arg(rightSteps));
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), expected);
    }

    void edgesGoToTheOwner()
    {
        TvFixture tv(2, 0);
        QVERIFY(tv.loadHome());
        QVERIFY(waitUntil([&] { return tv.settled(); }));
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        // The page item collects the keys its owner receives in edgeKeys, in order. Up and Left
        // take places 0 and 1. The Down that moves the focus adds nothing, so the Down at the
        // bottom is found at place 2 and Back at place 3.
        QQuickItem* page = tv.view->get(QStringLiteral("page"));
        tv.key(Qt::Key_Up);
        tv.key(Qt::Key_Left);
        QCOMPARE(page->property("edgeKeys").toList(), (QVariantList{int(Qt::Key_Up), int(Qt::Key_Left)}));
        // Down passes the hidden rows to Random Albums; Down there is the owner's
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeCard_4_0"));
        tv.key(Qt::Key_Down);
        QCOMPARE(page->property("edgeKeys").toList().value(2).toInt(), int(Qt::Key_Down));
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeCard_4_0"));
        tv.key(Qt::Key_Back);
        QCOMPARE(page->property("edgeKeys").toList().value(3).toInt(), int(Qt::Key_Back));
    }

    void onlyTilesWhenEverythingIsEmpty()
    {
        TvFixture tv(0, 0);
        QVERIFY(tv.loadHome());
        // A load still running could bring in a row later, so the rows are checked once none is
        // left.
        QVERIFY(waitUntil([&] { return tv.home->loadingCount() == 0; }));
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        for (int row = 1; row <= 4; ++row)
            QVERIFY(!tv.view->find(QStringLiteral("tvHomeRow_%1").arg(row), true));
        tv.key(Qt::Key_Down);
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeTile_0"));
        // Down with no row at all below the tiles is not passed to the owner, unlike Down on the
        // last row of cards.
        QVERIFY(tv.view->get(QStringLiteral("page"))->property("edgeKeys").toList().isEmpty());
    }

    void enterOpensTheFocusedAlbum()
    {
        // With no songs the random albums are the first row below the tiles, so one Down and one
        // Right reach album a1.
        TvFixture tv(3, 0);
        QVERIFY(tv.loadHome());
        QVERIFY(waitUntil([&] { return tv.settled(); }));
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        tv.key(Qt::Key_Down);
        tv.key(Qt::Key_Right);
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeCard_4_1"));
        tv.key(Qt::Key_Return);
        // in the TV layout the album opens as the TV song list
        QVERIFY(waitUntil([] { return AppRouter::instance().top().page == QLatin1String("TvSongListPage"); }));
        const PageInfo info = PageInfo::fromMap(AppRouter::instance().top().properties.value(QStringLiteral("pageInfo")).toMap());
        QCOMPARE(info.id, QStringLiteral("a1"));
        // The router is one instance for the whole process, so the page opened here is taken off
        // again.
        AppRouter::instance().pop();
    }
};

// The test class is declared in a .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestTvHome)
#include "tst_tv_home.moc"
