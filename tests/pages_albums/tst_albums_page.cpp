// The desktop albums page over its real controller, with the album source a fake that records
// what it was asked: the grid's columns, the header by server kind, the search field's pause,
// paging by scrolling, the filter and sort menus, and what a tap opens.
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "pages/albums/albums_page_controller.h"
#include "player/page_info.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QElapsedTimer>
#include <QQmlProperty>
#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Flattens the filters to text such as "favorite=true" or "decade=2020-2029", joined by commas in
// list order, so a test can check a whole ask with one string compare. An empty list gives an
// empty string, which the tests read as "no filter".
QString describe(const QList<FilterItem>& filters)
{
    QStringList parts;
    for (const FilterItem& f : filters) {
        // A decade is held as a struct, so its two years are spelled out; other values go through
        // QVariant's own text, which turns a bool into "true".
        const QString value = f.value.canConvert<DecadeRange>()
            ? QStringLiteral("%1-%2").arg(f.value.value<DecadeRange>().firstYear).arg(f.value.value<DecadeRange>().lastYear)
            : f.value.toString();
        parts << enumName(f.type) + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(','));
}

// One ask the page made of the album source. atMs is in milliseconds on Albums::clock, the same
// clock the typing test reads for its keys, so the two can be subtracted.
struct Asked {
    int page = 0;
    QString filters;
    SortType sort = SortType::addTimeDesc;
    qint64 atMs = 0;
};

// The page over fake sources: a library of `libraryCount` albums named "Album 1"…, on a server
// of `kind`, with the asks recorded.
struct Albums {
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    // With the page's 100 albums per ask, 250 gives pages of 100, 100 and 50, so the last one is
    // short.
    int libraryCount = 250;
    // The fakes read this and the fields below at the moment they are called, so a test sets them
    // after construction and before load().
    bool hasServer = true;
    MusicServerType kind = MusicServerType::navidrome;
    bool directMode = false;
    // Stands in for the remembered order: albumSort answers it, and saveAlbumSort overwrites it
    // and appends to `saved`.
    SortType storedSort = SortType::addTimeDesc;
    QList<SortType> saved;
    QList<Asked> asked;
    QStringList pushed;
    QElapsedTimer clock;
    EventBus bus;
    // Declared after the bus and before the view on purpose: members go in reverse order, so the
    // QML that points at the controller is destroyed first, then the controller, then the bus it
    // was given.
    std::unique_ptr<AlbumsPageController> controller;
    QmlTestView view;

    explicit Albums(QSize size = {1000, 600}) : view(size)
    {
        // The clock must run before the first ask, since answer() stamps each one with it.
        clock.start();
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        config = ServerConfig::create(MusicServerType::navidrome, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                      {credentials});
        // Config and service are navidrome whatever `kind` says; the kind under test reaches the
        // page through menuContext below.
        server = std::make_shared<StubMusicService>(MusicServerType::navidrome, *config, nullptr);
        AlbumsPageEnvironment env;
        // The fakes capture `this`, so the fixture has to stay where it was built for as long as
        // the controller lives.
        env.loader.currentServer = [this] { return hasServer ? server : nullptr; };
        env.loader.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) { return answer(options); };
        // Both album sources share one fake, so an ask is recorded whichever of them the loader
        // picks.
        env.loader.serverAlbums = env.loader.albums;
        env.loader.albumSort = [this] { return storedSort; };
        env.loader.saveAlbumSort = [this](SortType sort) { storedSort = sort; saved << sort; };
        env.loader.bus = &bus;
        env.menuContext = [this] {
            AlbumMenuContext context;
            context.hasServer = hasServer;
            context.kind = kind;
            context.directMode = directMode;
            return context;
        };
        env.push = [this](const QString& location) { pushed << location; };
        // A fixed year keeps the decade panel the same whenever the tests run: 2026 makes
        // 2020-2029 its first option.
        env.currentYear = [] { return 2026; };
        env.popupLayer = []() -> PopupLayerController* { return &PopupLayer::instance(); };
        controller = std::make_unique<AlbumsPageController>(env);
    }

    // Records the ask, then cuts the wanted page out of the pretend library. Nothing in it
    // suspends, so the result is ready when the call returns. Reporting libraryCount as the total
    // is what lets the loader work out whether more pages follow.
    QCoro::Task<PagedResult<AlbumRow>> answer(AlbumsOptions options)
    {
        // An ask without filters is recorded like one with an empty list, and one without a sort
        // gets the default value instead of reading past the end of the list.
        asked << Asked{int(options.page), describe(options.filters.value_or(QList<FilterItem>())),
                       options.sortTypes.value(0), clock.elapsed()};
        QList<AlbumRow> rows;
        // Pages count from 1: page 3 of 100 starts at index 200 and stops at 250, giving "al201"
        // to "al250". A page past the end gives no rows.
        const int first = int((options.page - 1) * options.pageSize);
        for (int i = first; i < qMin<int>(libraryCount, first + int(options.pageSize)); ++i) {
            Album a;
            a.id = QStringLiteral("al%1").arg(i + 1);
            a.title = QStringLiteral("Album %1").arg(i + 1);
            a.artists = {QStringLiteral("Ann")};
            // The tap test finds this year again in the subtitle it hands to the songs page.
            a.year = 2001;
            rows << AlbumRow(a);
        }
        co_return pageOf(rows, libraryCount, options.page, options.pageSize);
    }

    // `extra` is QML put inside the page's braces, such as a genre binding. The controller is
    // passed as a plain QObject pointer to fit the QtObject property declared for it.
    bool load(const QString& extra = {})
    {
        return view.load(QmlTestView::withAppLayers(
                             QStringLiteral("AlbumsPage { anchors.fill: parent; controller: pageController; %1 }").arg(extra),
                             QStringLiteral("property QtObject pageController")),
                         {{QStringLiteral("pageController"), QVariant::fromValue(static_cast<QObject*>(controller.get()))}});
    }
    // The loader is tested for null before its state is asked. Tests pair this with the number of
    // asks, because being idle alone does not tell that a load has taken place.
    bool idle() const { return controller->loader() && !controller->loading(); }
    QQuickItem* grid() const { return view.get(QStringLiteral("albumsGrid")); }
};

bool shown(QmlTestView& view, const char* name)
{
    return view.find(QString::fromLatin1(name), true) != nullptr;
}

} // namespace

class TestAlbumsPage : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each row, so the next one starts in English, the language of the
    // texts compared here.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void gridColumnsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tile");
        // 968 / 108 = 8.96, so 8 columns, and (968 - 7 × 16) / 8 = 107.
        QTest::newRow("1000") << 1000 << 8 << 107.0;
        // 1368 / 108 = 12.67, so 12 columns with 11 gaps of 16, 176 in all; the tile is 99.33, a
        // width that is not whole.
        QTest::newRow("1400") << 1400 << 12 << (1368.0 - 176.0) / 12;
        // 468 / 108 = 4.33, so 4 columns, and (468 - 48) / 4 = 105.
        QTest::newRow("500") << 500 << 4 << 105.0;
    }

    // n = floor((W - 32) / 108) tiles of (W - 32 - 16 (n - 1)) / n, 16 apart; rows t + 44 high, 8 apart.
    void gridColumnsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, tile);
        Albums f(QSize(width, 900));
        QVERIFY(f.load());
        // Cards are numbered from 0, so card `columns` is the first of the second row; once it is
        // there, the four cards measured below exist.
        QTRY_VERIFY(f.view.find(QStringLiteral("albumCard_%1").arg(columns), true));
        const QRectF first = QmlTestView::sceneRect(f.view.get(QStringLiteral("albumCard_0")));
        const QRectF second = QmlTestView::sceneRect(f.view.get(QStringLiteral("albumCard_1")));
        const QRectF lastOfRow = QmlTestView::sceneRect(f.view.get(QStringLiteral("albumCard_%1").arg(columns - 1)));
        const QRectF nextRow = QmlTestView::sceneRect(f.view.get(QStringLiteral("albumCard_%1").arg(columns)));
        QCOMPARE(first.width(), tile);
        QCOMPARE(first.left(), 16.0);
        QCOMPARE(second.left() - first.right(), 16.0);
        QCOMPARE(lastOfRow.top(), first.top());
        // The right edge sums many fractional tiles and gaps, so it gets a tolerance: at 1400 it
        // should be 1384 to within a hundredth.
        QVERIFY2(qAbs(lastOfRow.right() - (width - 16)) < 0.01, qPrintable(QString::number(lastOfRow.right())));
        QCOMPARE(nextRow.left(), first.left());
        // At width 1000 the second row starts 107 + 44 + 8 = 159 below the first.
        QCOMPARE(nextRow.top() - first.top(), tile + 44 + 8);
        // the card shows the album's title as its text
        QCOMPARE(f.view.get(QStringLiteral("albumCard_0"))->findChild<QQuickItem*>(QStringLiteral("coverCardTitle"))
                     ->property("text").toString(), QStringLiteral("Album 1"));
    }

    void headerByServer_data()
    {
        QTest::addColumn<bool>("hasServer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("directMode");
        QTest::addColumn<QString>("genre");  // QML of the page's genre, "" for none
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("sort");
        QTest::addColumn<QString>("title");
        QTest::newRow("navidrome") << true << int(MusicServerType::navidrome) << false << "" << true << true << true << "Album";
        QTest::newRow("navidrome, direct") << true << int(MusicServerType::navidrome) << true << "" << true << true << true << "Album";
        // In direct mode subsonic loses both search and filter, while navidrome above keeps them
        // and audio station below keeps search alone.
        QTest::newRow("subsonic, direct") << true << int(MusicServerType::subsonic) << true << "" << false << false << true << "Album";
        QTest::newRow("audio station, direct") << true << int(MusicServerType::audioStation) << true << "" << true << false << true << "Album";
        // Without a server the sort button stays, and the title is still the plain one.
        QTest::newRow("no server") << false << int(MusicServerType::subsonic) << false << "" << false << false << true << "Album";
        // A genre page hides search, filter and sort and takes the genre's title. The parentheses
        // make QML read the braces as an object and not as a block of code.
        QTest::newRow("genre") << true << int(MusicServerType::navidrome) << false << "genre: ({itemId: 'g1', title: 'Jazz'})"
                               << false << false << false << "Jazz";
        QTest::newRow("genre without title") << true << int(MusicServerType::navidrome) << false
                                             << "genre: ({itemId: 'g2', title: ''})" << false << false << false << "Unknown Genre";
    }

    void headerByServer()
    {
        QFETCH(bool, hasServer);
        QFETCH(int, kind);
        QFETCH(bool, directMode);
        QFETCH(QString, genre);
        QFETCH(bool, search);
        QFETCH(bool, filter);
        QFETCH(bool, sort);
        QFETCH(QString, title);
        Albums f;
        f.hasServer = hasServer;
        f.kind = MusicServerType(kind);
        f.directMode = directMode;
        QVERIFY(f.load(genre));
        QCOMPARE(shown(f.view, "albumSearchField"), search);
        QCOMPARE(shown(f.view, "albumFilterButton"), filter);
        QCOMPARE(shown(f.view, "albumsSort"), sort);
        QCOMPARE(f.view.get(QStringLiteral("pageTitle"))->property("text").toString(), title);
        // The event loop gets a turn first, so a load that was merely queued would show up here as
        // an ask.
        if (!hasServer) {
            QCoreApplication::processEvents();
            QVERIFY(f.asked.isEmpty());
        } else if (!genre.isEmpty()) {
            QTRY_COMPARE(f.asked.size(), 1);
            // Both genre rows have ids beginning with "g", so one prefix covers "genre=g1" and
            // "genre=g2".
            QVERIFY(f.asked.first().filters.startsWith(QStringLiteral("genre=g")));
            // A genre is listed by name although the stored order is addTimeDesc.
            QCOMPARE(f.asked.first().sort, SortType::nameAsc);
        }
    }

    void typingLoadsOnceAfterThePause_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filters");
        QTest::newRow("word") << "abc" << "keyword=abc";
        // Blank text still causes a load, but one without a keyword; the next row shows that
        // spaces around real text are sent untouched.
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("spaces kept") << " ab " << "keyword= ab ";
        QTest::newRow("chinese") << "专辑" << "keyword=专辑";
    }

    // Keys typed fast into the field give one load of page 1, 500 ms after the last one.
    void typingLoadsOnceAfterThePause()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filters);
        Albums f;
        QVERIFY(f.load());
        // The page's own first load must be over, so that the typing accounts for the second ask.
        QTRY_VERIFY(f.idle() && f.asked.size() == 1);
        QQuickItem* field = f.view.get(QStringLiteral("albumSearchField"));
        f.view.click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        // key by key, timed: on a loaded machine a key can come later than the pause itself,
        // and then the load that pause gives is right
        qint64 lastKey = 0;
        // Stays true while the gaps between keys are under 400 ms, a margin of 100 below the
        // pause; then no load can be due between two keys and an exact count may be demanded.
        bool fast = true;
        for (const QChar c : typed) {
            // The time is taken before the key is sent, so the measured pause can come out longer
            // than the real one but not shorter.
            const qint64 now = f.clock.elapsed();
            fast = fast && (lastKey == 0 || now - lastKey < 400);
            lastKey = now;
            f.view.typeText(QString(c));
        }
        QCOMPARE(field->property("text").toString(), typed);
        // Typed fast, there must be exactly two asks: the first load and the one for the text.
        // Typed slowly, earlier pauses may have loaded too, so the check is for an ask at least
        // 500 ms after the last key.
        if (fast)
            QTRY_COMPARE_WITH_TIMEOUT(f.asked.size(), 2, 3000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(f.asked.size() >= 2 && f.asked.last().atMs - lastKey >= 500, 10000);
        const Asked ask = f.asked.last();
        QVERIFY2(ask.atMs - lastKey >= 500, qPrintable(QString::number(ask.atMs - lastKey)));
        QCOMPARE(ask.page, 1);
        QCOMPARE(ask.filters, filters);
        // nothing follows
        const qsizetype asks = f.asked.size();
        // 700 ms is longer than the pause, so another load still waiting for its timer would
        // arrive within it.
        QTest::qWait(700);
        QCOMPARE(f.asked.size(), asks);
        QVERIFY(shown(f.view, "albumSearchClear"));
    }

    void clearButtonEmptiesTheSearch()
    {
        Albums f;
        QVERIFY(f.load());
        QTRY_VERIFY(f.idle() && f.asked.size() == 1);
        f.view.click(f.view.get(QStringLiteral("albumSearchField")));
        f.view.typeText(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(f.asked.size(), 2, 3000);
        // The search must have finished before it is cleared, so that the third ask can come from
        // the clear button alone.
        QTRY_VERIFY(f.idle());
        f.view.click(f.view.get(QStringLiteral("albumSearchClear")));
        QCOMPARE(f.view.get(QStringLiteral("albumSearchField"))->property("text").toString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(f.asked.size(), 3, 3000);
        QCOMPARE(f.asked.last().filters, QString());
    }

    // Scrolling the grid to its end asks for the next page until the library is exhausted.
    void scrollingNearTheEndLoadsTheNextPage()
    {
        Albums f;
        QVERIFY(f.load());
        QTRY_VERIFY(f.idle() && f.controller->loader()->count() == 100);
        QQuickItem* grid = f.grid();
        QCOMPARE(f.asked.size(), 1);
        // the grid's extent grows as its rows lay out: scroll again until the end is reached
        auto scrollToEnd = [grid] { QMetaObject::invokeMethod(grid, "positionViewAtEnd"); };
        // a scroll far from the end asks for nothing
        grid->setProperty("contentY", 200);
        QCoreApplication::processEvents();
        QCOMPARE(f.asked.size(), 1);

        // The comma expression scrolls and then yields false, so the macro scrolls again at each
        // retry until the second ask is recorded, and stops scrolling from then on.
        QTRY_VERIFY(f.asked.size() == 2 || (scrollToEnd(), false));
        QTRY_VERIFY(f.idle() && f.controller->loader()->count() == 200);
        QCOMPARE(f.asked.size(), 2);
        QCOMPARE(f.asked.last().page, 2);
        QCOMPARE(grid->property("count").toInt(), 200);
        QTRY_VERIFY(f.asked.size() == 3 || (scrollToEnd(), false));
        // Page 3 brings the remaining 50 albums, after which the loader must know that nothing
        // follows.
        QTRY_VERIFY(f.idle() && f.controller->loader()->count() == 250);
        QCOMPARE(f.asked.last().page, 3);
        QVERIFY(!f.controller->loader()->hasMore());
        scrollToEnd();
        // Moving one pixel back changes the position while still near the end, the situation that
        // asked for a page twice before; with the library exhausted the count must stay at 3.
        grid->setProperty("contentY", grid->property("contentY").toReal() - 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.asked.size(), 3);
    }

    void tapOpensTheAlbumSongs()
    {
        Albums f;
        QVERIFY(f.load());
        // Card 2 is the third album, hence "al3" and "Album 3" below.
        QTRY_VERIFY(f.view.find(QStringLiteral("albumCard_2"), true));
        f.view.click(f.view.get(QStringLiteral("albumCard_2")));
        QCOMPARE(f.pushed.size(), 1);
        const QUrl url(f.pushed.first());
        QCOMPARE(url.path(), QStringLiteral("/songs"));
        QVariantMap query;
        // The query is fully decoded before it becomes a PageInfo, so titles with spaces and
        // colons compare as plain text.
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            query.insert(key, value);
        const PageInfo info = PageInfo::fromMap(query);
        QCOMPARE(info.type, QStringLiteral("album"));
        QCOMPARE(info.id, QStringLiteral("al3"));
        QCOMPARE(info.pageTitle, QStringLiteral("Album 3"));
        QCOMPARE(info.pageSubTitle, QStringLiteral("year: 2001"));
        QCOMPARE(info.isSmartPlaylist, false);
    }

    // Starred applies at once; a panel entry opens its panel, whose option sets the filter and
    // closes it; Clear Filter drops it. Every change loads page 1.
    void filterMenuAndPanels()
    {
        Albums f;
        QVERIFY(f.load());
        QTRY_VERIFY(f.idle() && f.asked.size() == 1);
        // Goes through the menu as a user would: opens it, waits for the entry to appear, then
        // clicks it.
        auto choose = [&f](const char* key) {
            f.view.click(f.view.get(QStringLiteral("albumFilterButton")));
            QTRY_VERIFY(f.view.find(QStringLiteral("albumMenuEntry_") + QLatin1String(key), true));
            f.view.click(f.view.get(QStringLiteral("albumMenuEntry_") + QLatin1String(key)));
        };
        choose("starred");
        QTRY_COMPARE(f.asked.size(), 2);
        QCOMPARE(f.asked.last().filters, QStringLiteral("favorite=true"));
        QTRY_VERIFY(f.controller->filterActive());

        choose("decade");
        QTRY_VERIFY(f.view.find(QStringLiteral("albumFilterPanel"), true));
        QCOMPARE(f.view.get(QStringLiteral("filterSectionTitle"))->property("text").toString(), QStringLiteral("Filter by Decade"));
        QTRY_COMPARE(f.view.findAll(QStringLiteral("filterOption"), true).size(), 6);
        const QList<QQuickItem*> options = f.view.findAll(QStringLiteral("filterOption"), true);
        f.view.click(options.first());
        QTRY_COMPARE(f.asked.size(), 3);
        // The decade stands alone in the ask: choosing it replaced the starred filter and did not
        // add to it.
        QCOMPARE(f.asked.last().filters, QStringLiteral("decade=2020-2029"));
        // The panel must be gone before choose() clicks the filter button again.
        QTRY_VERIFY(!PopupLayer::instance().isVisible());

        choose("clear");
        QTRY_COMPARE(f.asked.size(), 4);
        QCOMPARE(f.asked.last().filters, QString());
        QVERIFY(!f.controller->filterActive());
    }

    void sortMenuChoosesTheOrder()
    {
        Albums f;
        QVERIFY(f.load());
        QTRY_VERIFY(f.idle() && f.asked.size() == 1);
        f.view.click(f.view.get(QStringLiteral("albumsSort")));
        QTRY_VERIFY(f.view.find(QStringLiteral("albumMenuEntry_nameAsc"), true));
        // the current order is checked and cannot be chosen again
        QVERIFY(!f.view.get(QStringLiteral("albumMenuEntry_addTimeDesc"))->isEnabled());
        f.view.click(f.view.get(QStringLiteral("albumMenuEntry_nameAsc")));
        QTRY_COMPARE(f.asked.size(), 2);
        QCOMPARE(f.asked.last().sort, SortType::nameAsc);
        // The chosen order is saved once, and not just used for the load.
        QCOMPARE(f.saved, QList<SortType>{SortType::nameAsc});
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestAlbumsPage)
#include "tst_albums_page.moc"
