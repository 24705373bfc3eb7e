// The desktop home page over its real controller and a home model whose data operations are
// fakes: what shows with nothing stored, the refresh command while loads run, the sections and
// the daily grid by width, and what a tap opens or plays.
#include "app/router/app_router.h"
#include "model/app_localizations.h"
#include "pages/home/home_model.h"
#include "pages/home/home_page_controller.h"
#include "pages/lists/play_list.h"
#include "settings/global_settings.h"
#include "support/answer_gate.h"
#include "support/current_server_fixture.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The server id differs from the one song() uses, so a test can tell which item a cover request
// was built from. Without album artists a card has to fall back on the two artists.
AlbumRow album(const QString& id, qint64 year = 2001, QStringList albumArtists = {})
{
    Album a;
    a.id = id;
    a.title = QStringLiteral("Album ") + id;
    a.artists = {QStringLiteral("Ann"), QStringLiteral("Bo")};
    a.albumArtists = std::move(albumArtists);
    a.year = year;
    a.serverId = QStringLiteral("S2");
    return AlbumRow(a);
}

// Title, album and album id each get their own prefix, so a card showing the wrong field is
// noticed. For id "d4" the album id is "al-d4".
SongRow song(const QString& id)
{
    Song s;
    s.id = id;
    s.title = QStringLiteral("Song ") + id;
    s.album = QStringLiteral("Disc ") + id;
    s.albumId = QStringLiteral("al-") + id;
    s.artists = {QStringLiteral("Cy")};
    s.duration = 200;
    s.serverType = QStringLiteral("subsonic");
    s.serverId = QStringLiteral("S1");
    // played, so every home row shows it
    s.playCount = 1;
    s.lastPlayTime = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return SongRow(s, QStringLiteral("row-") + id);
}

// Ids count up from 0 behind the prefix: songs("d", 3) gives d0, d1 and d2. The index in a list
// can thus be read from the id.
QList<SongRow> songs(const QString& prefix, int n)
{
    QList<SongRow> out;
    for (int i = 0; i < n; ++i)
        out << song(prefix + QString::number(i));
    return out;
}

// A home model over fake data operations; `filled` decides whether they answer rows.
struct Home {
    // Comes before server, which is initialised from this fixture's client; members are
    // initialised in the order they are declared.
    CurrentServerFixture current{[](ServerConfig& config, HttpClient*) {
        return std::make_shared<StubMusicService>(MusicServerType::subsonic, config, nullptr);
    }};
    std::shared_ptr<MusicService> server = current.client();
    // Looked at after the gate, when the answer is put together, not when the request is made.
    bool filled = false;
    AnswerGate gate;
    ManualClock clock{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};
    EventBus bus;
    std::unique_ptr<HomeModel> model;

    // Settings are reset before the model exists, so a test that wants other settings has to make
    // its Home first and change them afterwards. A server is current from the start, so building
    // the model sets off the first load, and tests wait for settled() instead of asking for one.
    explicit Home(bool withRows) : filled(withRows)
    {
        GlobalSettings::instance().reset();
        HomeModel::Sources sources;
        sources.currentServer = [this] { return server; };
        // Answers two albums per sort. Index 0, "-old", is from 1970 and has no album artists;
        // index 1, "-b", is from 1999 and has one. The card names in the tests end in these
        // indexes.
        sources.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
            co_await gate.pass();
            QList<AlbumRow> rows;
            if (filled) {
                const QString sort = enumName(options.sortTypes.value(0));
                // the first album of every list is from 1970: its year reads as unknown
                rows << album(sort + QStringLiteral("-old"), 1970) << album(sort + QStringLiteral("-b"), 1999, {QStringLiteral("Dee")});
            }
            co_return pageOf<AlbumRow>(rows, rows.size(), 1, options.pageSize);
        };
        // Three rows whatever the page size, so the two song sections hold three songs each and
        // their queues are three long.
        sources.songs = [this](std::shared_ptr<MusicService>, int pageSize, SongsOptions options) -> QCoro::Task<PagedResult<SongRow>> {
            co_await gate.pass();
            const QList<SongRow> rows = filled ? songs(enumName(options.sortTypes->value(0)), 3) : QList<SongRow>();
            co_return pageOf<SongRow>(rows, rows.size(), 1, pageSize);
        };
        // Fills the whole count asked for, which gives the daily list far more songs than the grid
        // can show. The queue tests depend on that difference.
        sources.recommended = [this](std::shared_ptr<MusicService>, SortType, qint64, int count,
                                     QString) -> QCoro::Task<PagedResult<SongRow>> {
            co_await gate.pass();
            const QList<SongRow> rows = filled ? songs(QStringLiteral("d"), count) : QList<SongRow>();
            co_return pageOf<SongRow>(rows, rows.size(), 1, count);
        };
        sources.clock = &clock;
        sources.bus = &bus;
        model = std::make_unique<HomeModel>(sources);
    }
    bool settled() const { return model->loadingCount() == 0; }
};

// The model goes in as a property of the outer item, and the page binds to it by name. It is cast
// to a plain QObject pointer to fit the QtObject property. The Home has to outlive the view, so
// tests declare it first.
bool loadPage(QmlTestView& view, Home& home)
{
    return view.load(QmlTestView::withAppLayers(QStringLiteral("HomePage { anchors.fill: parent; model: homeModel }"),
                                                QStringLiteral("property QtObject homeModel")),
                     {{QStringLiteral("homeModel"), QVariant::fromValue(static_cast<QObject*>(home.model.get()))}});
}

// Reads whatever route is on top at that moment, so callers first wait until the songs page has
// been pushed.
PageInfo pushedPageInfo()
{
    return PageInfo::fromMap(AppRouter::instance().top().properties.value(QStringLiteral("pageInfo")).toMap());
}

} // namespace

// Page tests go through a real view and the router; the song tap test drives the controller
// directly, without a page. Each test makes its own Home and, where it needs one, its own view.
class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    // Locale, router and settings are shared by the whole process. Qt Test calls this after a
    // failed test as well, so a pushed page or the zh locale does not leak into the next one.
    void cleanup()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        AppRouter::instance().go(QStringLiteral("/"));
        GlobalSettings::instance().reset();
    }

    void everythingEmpty_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("en") << QStringLiteral("en") << QStringList{"Suggestion", "Refresh", "No Data"};
        QTest::newRow("zh") << QStringLiteral("zh") << QStringList{"推荐", "刷新", "暂无数据"};
    }

    // Nothing stored: the blank, Recently Added as "No Data", no other section, the footer.
    void everythingEmpty()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        // Set before the page is loaded, so its texts are built in this language from the start.
        setAppLocale(QLocale(locale));
        Home home(false);
        // The empty answers must have arrived first; until then, missing rows would prove nothing.
        QTRY_VERIFY(home.settled());
        QmlTestView view;
        QVERIFY(loadPage(view, home));
        const QStringList shown = QmlTestView::visibleTexts(view.root());
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" in ") + shown.join(u'|')));
        QVERIFY(view.find(QStringLiteral("homeNoData"), true));
        // The Recently Added row is in this list too: with nothing stored, the "No Data" item
        // stands in its place.
        for (const char* row : {"homeRow_recentAdded", "homeRow_recentlyPlayed", "homeRow_frequentlyPlayed", "homeRow_random",
                                "homeDaily"})
            QVERIFY2(!view.find(QString::fromLatin1(row), true), row);
        QVERIFY(view.find(QStringLiteral("loadMoreIndicator"), true));
        QVERIFY(view.get(QStringLiteral("homeRefresh"))->isEnabled());
    }

    // "Refresh" is off from the first answer of a reload until the last one has come.
    void refreshIsDisabledWhileLoading()
    {
        Home home(true);
        QTRY_VERIFY(home.settled());
        QmlTestView view;
        // The gate is still open here, so the page starts with a settled model and an enabled
        // command.
        QVERIFY(loadPage(view, home));
        // the command bar rebuilds its items when the command's state changes
        auto refresh = [&view] { return view.get(QStringLiteral("homeRefresh")); };
        QVERIFY(refresh()->isEnabled());

        // Closed only now, so the reload started by the click is the one that stays pending.
        home.gate.holding = true;
        view.click(refresh());
        // All five sections are waiting and none has been answered, yet the command has to be off
        // already.
        QTRY_COMPARE(home.model->loadingCount(), 5);
        QTRY_VERIFY(!refresh()->isEnabled());
        // a click while disabled starts nothing more
        view.click(refresh());
        // Lets anything the second click might have queued run before the counter is read again.
        QCoreApplication::processEvents();
        QCOMPARE(home.model->loadingCount(), 5);

        home.gate.open();
        QTRY_VERIFY(home.settled());
        QTRY_VERIFY(refresh()->isEnabled());
    }

    void dailyGridByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The three steps in columns are 1 at 250, 2 at 700 and 3 at 1000; at 1800 the grid stays
        // at 3.
        QTest::newRow("narrow") << 250 << 1;
        QTest::newRow("two columns") << 700 << 2;
        QTest::newRow("from 900 up") << 1000 << 3;
        QTest::newRow("wide") << 1800 << 3;
    }

    // Three rows of one to three columns of the first daily songs, each cell under 76.5 high.
    void dailyGridByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        Home home(true);
        QTRY_VERIFY(home.settled());
        QmlTestView view(QSize(width, 900));
        QVERIFY(loadPage(view, home));
        QTRY_VERIFY(view.find(QStringLiteral("homeDaily"), true));
        QList<QQuickItem*> cells;
        // Nine is the most the grid can hold, three rows of three. Cells that do not exist are
        // skipped, so at width 700 six are collected and 2 * 3 matches.
        for (int i = 0; i < 9; ++i)
            if (QQuickItem* cell = view.find(QStringLiteral("homeDailyCell_%1").arg(i), true))
                cells << cell;
        QCOMPARE(cells.size(), columns * 3);
        QCOMPARE(view.get(QStringLiteral("homeDailyGrid"))->property("columns").toInt(), columns);
        const QRectF first = QmlTestView::sceneRect(cells.first());
        QVERIFY2(first.height() <= 76.5 && first.height() > 70, qPrintable(QString::number(first.height())));
        QVERIFY(first.width() > 0);
        // cells of one row stand side by side; rows touch
        if (columns > 1)
            QCOMPARE(QmlTestView::sceneRect(cells.at(1)).top(), first.top());
        // Cells are numbered along the row, so the one at index columns is the first of the second
        // row. With three columns that is cell 3, directly below cell 0.
        QCOMPARE(QmlTestView::sceneRect(cells.at(columns)).top(), first.bottom());
        // The last cell ends the last row, so its right edge shows whether the grid fits the view.
        QVERIFY(QmlTestView::sceneRect(cells.last()).right() <= width);
    }

    void albumTapOpensItsSongs_data()
    {
        QTest::addColumn<bool>("albumMode");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The first two rows run in song mode, where Recently Added and Random still show albums.
        // The other two need album mode, or those sections would hold songs.
        QTest::newRow("recently added, 1970") << false << "homeCard_recentAdded_0" << "Album addTimeDesc-old" << "year: Unknown";
        QTest::newRow("random, 1999") << false << "homeCard_random_1" << "Album random-b" << "year: 1999";
        // The same 1970 album that reads as unknown under Recently Added keeps its number here, so
        // the subtitle depends on the section tapped.
        QTest::newRow("recently played keeps the stored year") << true << "homeCard_recentlyPlayed_0"
                                                                << "Album playTimeDesc-old" << "year: 1970";
        QTest::newRow("frequently played") << true << "homeCard_frequentlyPlayed_1" << "Album playCountDesc-b" << "year: 1999";
    }

    void albumTapOpensItsSongs()
    {
        QFETCH(bool, albumMode);
        QFETCH(QString, card);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Home home(true);
        // Has to follow the making of Home, whose constructor resets the settings and would wipe
        // this out. The refresh after it loads the lists of the chosen mode.
        GlobalSettings::instance().personalization.homeSuggestionType =
            albumMode ? HomeSuggestionType::album : HomeSuggestionType::song;
        runTask(home.model->refreshHome());
        QTRY_VERIFY(home.settled());
        QmlTestView view(QSize(1000, 1400));
        QVERIFY(loadPage(view, home));
        QTRY_VERIFY(view.find(card, true));
        QCOMPARE(view.get(card)->property("title").toString(), title);
        view.click(view.get(card));
        // The route is pushed as a result of the click, so the page info is read only once the
        // songs page is on top.
        QTRY_COMPARE(AppRouter::instance().top().page, QStringLiteral("SongsRoutePage"));
        const PageInfo info = pushedPageInfo();
        QCOMPARE(info.type, QStringLiteral("album"));
        QCOMPARE(info.pageTitle, title);
        QCOMPARE(info.pageSubTitle, subtitle);
        QCOMPARE(info.isSmartPlaylist, false);
    }

    // Album cards show the album artists, else the artists; song cards the song's artists.
    void cardTexts()
    {
        Home home(true);
        QTRY_VERIFY(home.settled());
        QmlTestView view(QSize(1000, 1400));
        QVERIFY(loadPage(view, home));
        QTRY_VERIFY(view.find(QStringLiteral("homeCard_random_1"), true));
        QCOMPARE(view.get(QStringLiteral("homeCard_random_0"))->property("subtitle").toString(), QStringLiteral("Ann/Bo"));
        // This album has both kinds of artist, and the album artist wins. The one above has none,
        // so its two artists are joined with a slash.
        QCOMPARE(view.get(QStringLiteral("homeCard_random_1"))->property("subtitle").toString(), QStringLiteral("Dee"));
        QQuickItem* songCard = view.get(QStringLiteral("homeCard_recentlyPlayed_2"));
        QCOMPARE(songCard->property("title").toString(), QStringLiteral("Song playTimeDesc2"));
        QCOMPARE(songCard->property("subtitle").toString(), QStringLiteral("Cy"));
        // The cover is asked for by album id, not by the id of the song itself.
        QCOMPARE(songCard->property("cover").toMap().value(QStringLiteral("itemId")).toString(), QStringLiteral("al-playTimeDesc2"));
        // A cover is asked of the item's own server, never of whichever server is current.
        QCOMPARE(songCard->property("cover").toMap().value(QStringLiteral("serverId")).toString(), QStringLiteral("S1"));
        QCOMPARE(view.get(QStringLiteral("homeCard_random_0"))->property("cover").toMap().value(QStringLiteral("serverId")).toString(),
                 QStringLiteral("S2"));
    }

    void moreOpensTheDailyList()
    {
        Home home(true);
        QTRY_VERIFY(home.settled());
        QmlTestView view;
        QVERIFY(loadPage(view, home));
        QTRY_VERIFY(view.find(QStringLiteral("homeDailyMore"), true));
        view.click(view.get(QStringLiteral("homeDailyMore")));
        QTRY_COMPARE(AppRouter::instance().top().page, QStringLiteral("SongsRoutePage"));
        const PageInfo info = pushedPageInfo();
        QCOMPARE(info, home.model->dailyRecommendedPageInfo());
        // The id is the day's seed, which begins with the date of the fake clock.
        QVERIFY(info.id.startsWith(QStringLiteral("2026-03-09 ")));
    }

    void songTapsPlayTheirSection_data()
    {
        QTest::addColumn<QString>("row");   // "" for a daily cell
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("queueId");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("shuffle");
        // Index 7 is a song in the daily list, and all 50 are expected in the queue, not just the
        // nine the grid may show. The queue id is left blank because it contains a seed drawn at
        // run time.
        QTest::newRow("daily") << QString() << 7 << QString() << 50 << false;
        QTest::newRow("daily, shuffled") << QString() << 4 << QString() << 50 << true;
        QTest::newRow("recently played") << "recentlyPlayed" << 2 << "recentlyPlayed" << 3 << false;
        // The row name and the queue id differ for this section: a tap in "frequentlyPlayed" makes
        // a queue called "oftenPlayed".
        QTest::newRow("frequently played") << "frequentlyPlayed" << 0 << "oftenPlayed" << 3 << false;
    }

    // A song tap queues the whole section from the tapped song on.
    void songTapsPlayTheirSection()
    {
        QFETCH(QString, row);
        QFETCH(int, index);
        QFETCH(QString, queueId);
        QFETCH(int, queued);
        QFETCH(bool, shuffle);
        Home home(true);
        // Set after Home was made, as its constructor resets the settings.
        GlobalSettings::instance().playMode.suggestSong = shuffle ? PlayMode::shuffle : PlayMode::all;
        QTRY_VERIFY(home.settled());
        std::optional<PlayQueue> queue;
        HomePageEnvironment env;
        // Stands in for real playback: it builds the queue the tap would play and keeps it for the
        // checks. Its own row parameter is the position of the tapped song and hides the section
        // name declared above.
        env.play = [&queue](SongListController& controller, int row) {
            PlayListHooks hooks;
            queue = runTask(buildPlayQueue(controller, controller.source()->hasMore(), row, controller.pageInfo(),
                                           controller.playMode, controller.sourceKey(), hooks));
        };
        HomePageController controller(env);
        controller.setModelObject(home.model.get());
        if (row.isEmpty())
            controller.tapDaily(index);
        else
            controller.tapCard(row, index);
        // Stays empty if the tap never reached the play function, so this comes before the queue
        // is used.
        QVERIFY(queue);
        QCOMPARE(queue->items.size(), queued);
        const QList<SongRow>& expected = row.isEmpty() ? home.model->dailySongs()
                                       : row == QLatin1String("recentlyPlayed") ? home.model->recentlyPlayedSongs()
                                                                                : home.model->oftenPlayedSongs();
        QVERIFY(queue->currentItem());
        // Holds when shuffled too: tapping index 4 has to make d4 the current item, whatever the
        // order of the rest.
        QCOMPARE(queue->currentItem()->itemId, expected.at(index).id);
        QCOMPARE(queue->id, row.isEmpty() ? home.model->dailyRecommendedPageInfo().queueId() : queueId);
    }
};

// These tests load QML and click in a view, so they need the full GUI application.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
