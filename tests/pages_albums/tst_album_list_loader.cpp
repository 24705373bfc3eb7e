/*
 * Drives AlbumListLoader without a network or database: its sources are callbacks into a fixture
 * that records each request and answers with made-up albums. Tests set a filter, search text or
 * sort, load a page or scroll, and then look at both the recorded requests and the rows held by
 * the loader. The fixture's gate can hold answers back, which makes overlapping loads repeatable.
 * Loads are coroutines, so a test must run the task or process events until the loader is idle
 * before it checks results.
 */
#include "pages/albums/album_list_loader.h"

#include "player/queue/library_item_changed_event.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "support/answer_gate.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

#include <stdexcept>

using namespace velorin;
using namespace velorin::test;

namespace {

// One request as the loader made it; serverOnly tells which of the two album callbacks was used.
struct Asked {
    bool serverOnly = false;
    AlbumsOptions options;
};

// Gives "type=value" pairs in list order, for example "favorite=true,keyword=ab", so a comparison
// also covers the order of the filters.
QString describe(const QList<FilterItem>& filters)
{
    QStringList parts;
    for (const FilterItem& f : filters)
        parts << enumName(f.type) + QLatin1Char('=') + f.value.toString();
    return parts.join(QLatin1Char(','));
}

// A loader over fake album sources: the library has `libraryCount` albums "a1"…, the server's
// answer for a genre is "g1"…; `serverFails` makes the server alone fail.
struct Albums {
    std::shared_ptr<ServerConfig> config;
    std::shared_ptr<MusicService> server;
    int libraryCount = 250;
    bool serverFails = false;
    // Plays the part of the saved setting: the loader reads it through albumSort and writes it
    // through saveAlbumSort.
    SortType storedSort = SortType::nameDesc;
    QList<SortType> saved;
    AnswerGate gate;
    QList<Asked> asked;
    EventBus bus;
    // Declared last and so destroyed first, while the bus, the gate and the records that its
    // callbacks use still exist.
    std::unique_ptr<AlbumListLoader> loader;

    // The callbacks capture this, so the fixture must stay at one address for as long as the
    // loader lives.
    explicit Albums(std::optional<QString> genre = std::nullopt, bool tv = false)
    {
        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = QStringLiteral("ann");
        config = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                      {credentials});
        server = std::make_shared<StubMusicService>(MusicServerType::subsonic, *config, nullptr);
        AlbumListLoader::Sources sources;
        sources.currentServer = [this] { return server; };
        sources.albums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) { return answer(false, options); };
        sources.serverAlbums = [this](std::shared_ptr<MusicService>, AlbumsOptions options) { return answer(true, options); };
        sources.albumSort = [this] { return storedSort; };
        // Updates the setting as well as the record, so a load after the change sees the new sort.
        sources.saveAlbumSort = [this](SortType sort) { storedSort = sort; saved << sort; };
        sources.bus = &bus;
        loader = std::make_unique<AlbumListLoader>(sources, genre, tv);
    }

    // Options are taken by value because the coroutine may pause at the gate, by which time a
    // referenced argument could be gone.
    QCoro::Task<PagedResult<AlbumRow>> answer(bool serverOnly, AlbumsOptions options)
    {
        // Recorded before the gate, so a test can count requests whose answers are still held
        // back.
        asked << Asked{serverOnly, options};
        const QString search = describe(options.filters.value_or(QList<FilterItem>()));
        co_await gate.pass();
        // Thrown after the gate, so a held request fails only once it is released, like a server
        // that answers late.
        if (serverOnly && serverFails)
            throw std::runtime_error("server unreachable");
        QList<AlbumRow> rows;
        // Pages count from 1. Page 3 of 250 albums at 100 each starts at 200 and stops at 250,
        // which yields 50 rows, "a201" to "a250".
        const int first = (options.page - 1) * options.pageSize;
        for (int i = first; i < qMin(libraryCount, first + options.pageSize); ++i) {
            Album a;
            a.id = (serverOnly ? QStringLiteral("g") : QStringLiteral("a")) + QString::number(i + 1);
            // The title carries the filters of the request, so a test can tell from a row which
            // search produced it.
            a.title = search;
            rows << AlbumRow(a);
        }
        co_return pageOf(rows, libraryCount, options.page, options.pageSize);
    }

    // On a timeout QVERIFY marks the test as failed but leaves only this helper; the calling test
    // goes on.
    void waitIdle() { QVERIFY(waitUntil([&] { return !loader->loading(); })); }
};

} // namespace

class TestAlbumListLoader : public QObject {
    Q_OBJECT

private slots:
    // What page 1 asks for, by page form, filter and search text.
    void whatALoadAsks_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("serverOnly");
        // Sorts travel as int and are cast back in the test. The stored sort differs from nameAsc,
        // so a row shows which of the two was used.
        const int stored = int(SortType::nameDesc);
        const int byName = int(SortType::nameAsc);
        QTest::newRow("plain") << QString() << false << false << QString() << QString() << stored << false;
        // Three spaces count as no search, yet the next row shows that spaces around real text are
        // kept.
        QTest::newRow("blank search") << QString() << false << false << QStringLiteral("   ") << QString() << stored << false;
        QTest::newRow("search kept untrimmed") << QString() << false << false << QStringLiteral(" ab ") << QStringLiteral("keyword= ab ")
                                               << stored << false;
        QTest::newRow("filter and search") << QString() << false << true << QStringLiteral("ab")
                                           << QStringLiteral("favorite=true,keyword=ab") << stored << false;
        // Sets a filter and a search text too, to prove that a genre page ignores both along with
        // the stored sort.
        QTest::newRow("genre: only the genre, by name, from the server") << QStringLiteral("ge1") << false << true << QStringLiteral("ab")
                                                                         << QStringLiteral("genre=ge1") << byName << true;
        QTest::newRow("tv: no filter, no keyword") << QString() << true << true << QStringLiteral("ab") << QString() << stored << false;
    }
    void whatALoadAsks()
    {
        QFETCH(QString, genre);
        QFETCH(bool, tv);
        QFETCH(bool, starred);
        QFETCH(QString, search);
        QFETCH(QString, filters);
        QFETCH(int, sort);
        QFETCH(bool, serverOnly);
        Albums albums(genre.isEmpty() ? std::nullopt : std::optional<QString>(genre), tv);
        // Set through the loader's public calls, in the same way for each page form, even where
        // the request must leave the filter out.
        if (starred)
            albums.loader->setActiveFilter(FilterItem{FilterType::favorite, true});
        albums.loader->setSearchText(search);
        // Waits for whatever the setters may have started and drops its record, so the count below
        // covers the explicit load alone.
        albums.waitIdle();
        albums.asked.clear();
        runTask(albums.loader->loadAlbumPage(1));
        QCOMPARE(albums.asked.size(), 1);
        const Asked& asked = albums.asked.first();
        QCOMPARE(describe(asked.options.filters.value_or(QList<FilterItem>())), filters);
        QCOMPARE(asked.options.sortTypes, QList<SortType>{SortType(sort)});
        QCOMPARE(asked.options.pageSize, 100);
        QCOMPARE(asked.serverOnly, serverOnly);
    }

    // A genre's albums come from the server alone: when it cannot answer the page shows the
    // error, never the whole library in their place.
    void genreWithoutServerShowsTheError()
    {
        Albums albums(QStringLiteral("ge1"));
        albums.serverFails = true;
        // The failed load still completes normally: the error is kept in the loader and does not
        // leave the task as an exception.
        runTask(albums.loader->loadAlbumPage(1));
        QVERIFY(albums.loader->failed());
        QVERIFY2(albums.loader->errorText().contains(QStringLiteral("server unreachable")), qPrintable(albums.loader->errorText()));
        QCOMPARE(albums.loader->count(), 0);
        QVERIFY(!albums.loader->loading());
        // After a failure no further page is announced, although the fixture's library would have
        // 250 albums.
        QVERIFY(!albums.loader->hasMore());
        for (const Asked& asked : albums.asked)
            QVERIFY(asked.serverOnly);

        // The same loader recovers: a new load of page 1 clears the error, and the "g" in the id
        // proves that the server answered.
        albums.serverFails = false;
        runTask(albums.loader->loadAlbumPage(1));
        QVERIFY(!albums.loader->failed());
        QCOMPARE(albums.loader->rows().first().id, QStringLiteral("g1"));
    }

    void typingFastGivesOneLoadAfterThePause()
    {
        Albums albums;
        QElapsedTimer sinceLastKey;
        for (const QString& text : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc")}) {
            albums.loader->setSearchText(text);
            // Restarted with each key, so after the loop it measures from the last one.
            sinceLastKey.start();
            processEvents(100);
        }
        QVERIFY(albums.asked.isEmpty());
        // Allows up to 2 s for the load to begin; the lower bound below is 500 ms less 5 %, which
        // is 475.
        QVERIFY(waitUntil([&] { return !albums.asked.isEmpty(); }, 2000));
        // a coarse timer may fire up to 5 % early
        QVERIFY2(sinceLastKey.elapsed() >= 475, qPrintable(QString::number(sinceLastKey.elapsed())));
        // Longer than the pause itself, so a second load left over from an earlier key would have
        // shown up by now.
        processEvents(700);
        QCOMPARE(albums.asked.size(), 1);
        QCOMPARE(describe(*albums.asked.first().options.filters), QStringLiteral("keyword=abc"));
    }

    // Near the end the next page follows, once at a time, until the total is reached.
    void scrollingPagesUntilTheEnd()
    {
        Albums albums;
        runTask(albums.loader->loadAlbumPage(1));
        QCOMPARE(albums.loader->count(), 100);
        // Position 100 of 200 asks for nothing, while 151 of 200 below is near enough to the end
        // to fetch the next page.
        albums.loader->onScrolled(100, 200);  // far from the end
        QCOMPARE(albums.asked.size(), 1);

        // Keeps page 2 unfinished during both scroll calls; otherwise the second could find the
        // loader idle and rightly ask for page 3.
        albums.gate.holding = true;
        albums.loader->onScrolled(151, 200);
        albums.loader->onScrolled(199, 200);  // while page 2 loads
        QCOMPARE(albums.asked.size(), 2);
        QCOMPARE(albums.asked.last().options.page, 2);
        albums.gate.open();
        albums.waitIdle();
        QCOMPARE(albums.loader->count(), 200);

        // Page 3 holds the last 50 rows, which brings the count to the total of 250.
        albums.loader->onScrolled(400, 400);
        albums.waitIdle();
        QCOMPARE(albums.loader->count(), 250);
        QVERIFY(!albums.loader->hasMore());
        // With the total reached, even the very end of the list asks for nothing, so the count of
        // requests stays at three.
        albums.loader->onScrolled(600, 600);
        QCOMPARE(albums.asked.size(), 3);
    }

    // A search typed while a page loads replaces it: the older answer is dropped.
    void newSearchSupersedesARunningLoad()
    {
        Albums albums;
        // Must be set before the load starts, so that page 1 is still waiting when the search text
        // arrives.
        albums.gate.holding = true;
        spawnLoad(albums, 1);
        albums.loader->setSearchText(QStringLiteral("new"));
        // The second request follows only after the typing pause. Both now wait at the gate, and
        // opening it releases the old answer along with the new one.
        QVERIFY(waitUntil([&] { return albums.asked.size() == 2; }, 2000));
        albums.gate.open();
        albums.waitIdle();
        // Gives the older answer time to arrive, so a loader that failed to drop it would be
        // caught.
        processEvents(50);
        // 100 and not 200: the old page was not added to the new one.
        QCOMPARE(albums.loader->count(), 100);
        for (const AlbumRow& row : albums.loader->rows())
            QCOMPARE(row.title, QStringLiteral("keyword=new"));
    }

    void changedAlbumIsReplacedInPlace()
    {
        Albums albums;
        runTask(albums.loader->loadAlbumPage(1));
        // "a3" is the third album of page 1, so it must turn up at index 2 with the new title.
        Album changed;
        changed.id = QStringLiteral("a3");
        changed.title = QStringLiteral("Rated");
        Album absent;
        absent.id = QStringLiteral("zz");
        albums.bus.fire(LibraryItemChangedEvent{std::nullopt, std::nullopt, std::nullopt, AlbumRow(changed)});
        // An album that is not in the list must be ignored, not appended, so the count stays at
        // 100.
        albums.bus.fire(LibraryItemChangedEvent{std::nullopt, std::nullopt, std::nullopt, AlbumRow(absent)});
        // Delivers the fired events before the checks look at the rows.
        albums.bus.drain();
        QCOMPARE(albums.loader->count(), 100);
        QCOMPARE(albums.loader->rows().at(2).title, QStringLiteral("Rated"));
        // The only request is the first load: the row is replaced from the event, without asking
        // again.
        QCOMPARE(albums.asked.size(), 1);
    }

    void choosingTheCurrentSortChangesNothing()
    {
        Albums albums;
        QVERIFY(!albums.loader->chooseAlbumSort(SortType::nameDesc));
        // Leaves time for a load that was wrongly scheduled to show itself before the records are
        // checked.
        processEvents(50);
        QVERIFY(albums.saved.isEmpty());
        QVERIFY(albums.asked.isEmpty());
        QVERIFY(albums.loader->chooseAlbumSort(SortType::artistAsc));
        albums.waitIdle();
        QCOMPARE(albums.saved, QList<SortType>{SortType::artistAsc});
        // An idle loader alone does not prove that the load ever began, so the request itself is
        // awaited too.
        QVERIFY(waitUntil([&] { return albums.asked.size() == 1; }));
        QCOMPARE(albums.asked.first().options.sortTypes, QList<SortType>{SortType::artistAsc});
    }

private:
    static void spawnLoad(Albums& albums, int page)
    {
        // Loader and page are passed as parameters because those are copied into the coroutine's
        // frame. Captures would live in the temporary lambda, which is gone after this statement
        // while the coroutine still waits. The returned Task is dropped, and QCoro lets the
        // coroutine run on without it, so the loader must outlive the load.
        [](AlbumListLoader* loader, int page) -> QCoro::Task<> { co_await loader->loadAlbumPage(page); }(albums.loader.get(), page);
    }
};

QTEST_GUILESS_MAIN(TestAlbumListLoader)
#include "tst_album_list_loader.moc"
