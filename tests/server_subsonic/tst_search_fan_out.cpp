/*
 * Runs the paged search that gathers songs, albums and artists side by side against an in-memory
 * list server, and checks which pages it asks for, in what order, and what a failure does to it.
 * The server class notes its calls in lists while it answers, and the tests read those lists once
 * runTask has returned. Two table-driven tests need no server: one covers the rule that ends
 * paging, the other the text of single query parts.
 */
#include "fakes/subsonic/client_fixture.h"
#include "server/search/playlist_query_parts.h"
#include "server/search/search_fan_out.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A list-only server (Emby, Jellyfin) with a fixed library, answering pages after a short wait
// so the three collections overlap.
class ListServer : public StubMusicService {
public:
    // tellsTotal governs song pages only: album pages carry a total of 0 or 1 either way, and
    // artist pages are given none.
    ListServer(ServerConfig& server, int songCount, bool tellsTotal)
        : StubMusicService(MusicServerType::emby, server, nullptr), m_songCount(songCount), m_tellsTotal(tellsTotal)
    {
    }

    QCoro::Task<PagedResult<Song>> getSongs(SongQuery query) override
    {
        // Noted before the first co_await, so the lists hold the requests in the order they were
        // made, even while answers overlap.
        songPages.append(query.page);
        songQueries.append(query);
        events.append(QStringLiteral("songs %1 start").arg(query.page));
        co_await pause();
        events.append(QStringLiteral("songs %1 end").arg(query.page));
        PagedResult<Song> result;
        result.page = query.page;
        result.pageSize = query.pageSize;
        if (m_tellsTotal)
            result.total = m_songCount;
        // Ids are positions in the whole library: page 2 of size 5 gives 5 to 9. A page past the
        // end starts at or above m_songCount, so the loop adds nothing, and that empty page is
        // what stops a search without a total.
        for (int i = (query.page - 1) * query.pageSize; i < std::min(m_songCount, query.page * query.pageSize); ++i) {
            Song song;
            song.id = QString::number(i);
            result.items.append(song);
        }
        co_return result;
    }

    QCoro::Task<PagedResult<Album>> getAlbums(AlbumQuery query) override
    {
        albumPages.append(query.page);
        events.append(QStringLiteral("albums %1 start").arg(query.page));
        co_await pause();
        // Thrown after the wait, not at the call, so the other collections have had time to start
        // when the failure arises.
        if (failAlbums)
            throw std::runtime_error("albums failed");
        PagedResult<Album> result;
        result.page = query.page;
        result.pageSize = query.pageSize;
        result.total = query.searchText == QStringLiteral("none") ? 0 : 1;
        if (result.total == 1) {
            Album album;
            album.id = QStringLiteral("al");
            result.items.append(album);
        }
        co_return result;
    }

    QCoro::Task<PagedResult<Artist>> getArtists(ArtistQuery query) override
    {
        artistQueries.append(query);
        co_await pause();
        PagedResult<Artist> result;
        if (query.searchText != QStringLiteral("none"))
            result.items.append(Artist{});
        co_return result;
    }

    // Passing *this leads the paged search back to the overrides above. The options are dropped.
    QCoro::Task<SearchResult> serverSearch(QString text, SearchOptions = {}) override { return pagedListSearch(*this, text); }

    QList<int> songPages;
    QList<int> albumPages;
    QList<SongQuery> songQueries;
    QList<ArtistQuery> artistQueries;
    // Start and end marks of song pages, but only start marks of album pages; artist requests
    // leave none.
    QStringList events;
    bool failAlbums = false;

private:
    static QCoro::Task<> pause()
    {
        // The timer lives in the coroutine's frame, so it survives the suspension and is destroyed
        // when the wait is over.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(5);
        co_await timer;
    }

    int m_songCount;
    bool m_tellsTotal;
};

} // namespace

class TestSearchFanOut : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> fixture;

private slots:
    // Each test gets its own server configuration. The clients hold on to it by reference and are
    // locals of the tests, so they are gone before cleanup() frees it.
    void init()
    {
        fixture = std::make_unique<ServerFixture>(MusicServerType::emby, QStringList{"http://127.0.0.1:9/"},
                                                  QStringLiteral("ann"), QStringLiteral("pw"));
    }
    void cleanup() { fixture.reset(); }

    void songsArePagedInServerOrder_data()
    {
        QTest::addColumn<bool>("tellsTotal");
        QTest::addColumn<QList<int>>("pages");
        // 1200 songs take three pages at any page size from 400 to 599. With a total, page 3
        // reaches 1200 and ends the paging; without one, page 3 still has items, so a fourth,
        // empty page must be asked for.
        QTest::newRow("with a total") << true << QList<int>{1, 2, 3};
        QTest::newRow("without a total stops at the empty page") << false << QList<int>{1, 2, 3, 4};
    }

    void songsArePagedInServerOrder()
    {
        QFETCH(bool, tellsTotal);
        QFETCH(QList<int>, pages);
        ListServer client(*fixture->server, 1200, tellsTotal);
        const SearchResult found = runTask(client.serverSearch(QStringLiteral("love")));
        QCOMPARE(client.songPages, pages);
        QCOMPARE(found.songs.size(), 1200);
        // Id equal to index shows that pages were joined in order, with no song lost or doubled
        // where two pages meet.
        for (int i = 0; i < found.songs.size(); ++i)
            QCOMPARE(found.songs[i].id, QString::number(i));
        for (const SongQuery& query : client.songQueries) {
            QCOMPARE(query.pageSize, kSearchPageSize);
            QCOMPARE(query.searchText, std::optional<QString>("love"));
            QVERIFY(query.sortOptions.isEmpty());
        }
        QCOMPARE(found.albums.size(), 1);
        QCOMPARE(found.artists.size(), 1);
        QCOMPARE(client.artistQueries.size(), 1);
        // Artists are asked for once with page size 0, which the paging rule below counts as a
        // last page whatever it holds.
        QCOMPARE(client.artistQueries[0].pageSize, 0);
        // the album collection ran while the songs were still paging
        QVERIFY(client.events.indexOf("albums 1 start") < client.events.indexOf("songs 1 end"));
    }

    void noMatchGivesThreeEmptyLists()
    {
        ListServer client(*fixture->server, 0, true);
        const SearchResult found = runTask(client.serverSearch(QStringLiteral("none")));
        QVERIFY(found.songs.isEmpty());
        QVERIFY(found.albums.isEmpty());
        QVERIFY(found.artists.isEmpty());
    }

    void oneFailedCollectionFailsTheSearch()
    {
        ListServer client(*fixture->server, 1200, true);
        client.failAlbums = true;
        // The album failure arises during the first pages, yet it may only come out after all
        // three song pages were asked for.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(client.serverSearch(QStringLiteral("love"))));
        // the other collections were finished before the failure came out
        QCOMPARE(client.songPages, (QList<int>{1, 2, 3}));
    }

    void pagingRule_data()
    {
        QTest::addColumn<qint64>("pageSize");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("last");
        // With a total, the rule compares page times size to it: 2 * 5 reaches 10 and ends, but
        // falls short of 11 and goes on. A page with 4 of 5 items ends the paging even if the
        // total says 100. Without a total a short page proves nothing, so only an empty one is
        // last.
        QTest::newRow("size 0") << qint64(0) << std::optional<qint64>(10) << 1 << 5 << true;
        QTest::newRow("reached the total") << qint64(5) << std::optional<qint64>(10) << 2 << 5 << true;
        QTest::newRow("short page") << qint64(5) << std::optional<qint64>(100) << 1 << 4 << true;
        QTest::newRow("more to come") << qint64(5) << std::optional<qint64>(11) << 2 << 5 << false;
        QTest::newRow("no total, items") << qint64(5) << std::optional<qint64>() << 7 << 1 << false;
        QTest::newRow("no total, empty") << qint64(5) << std::optional<qint64>() << 7 << 0 << true;
    }

    void pagingRule()
    {
        QFETCH(qint64, pageSize);
        QFETCH(std::optional<qint64>, total);
        QFETCH(int, page);
        QFETCH(int, items);
        QFETCH(bool, last);
        PagedResult<int> result;
        result.pageSize = pageSize;
        result.total = total;
        result.page = page;
        // Only the number of items matters to the rule, so zeros will do.
        result.items = QList<int>(items, 0);
        QCOMPARE(isLastPage(result), last);
    }

    void queryParts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("expected");
        // Index and song parts end in "&" so that they can be strung together; the id part has no
        // such ending.
        QTest::newRow("remove index") << removeIndexQueryPart("3") << "songIndexToRemove=3&";
        QTest::newRow("plain id") << idQueryPart("ab12") << "id=ab12";
        QTest::newRow("delimiters") << idQueryPart("a&b=c") << "id=a%26b%3Dc";
        QTest::newRow("unreserved") << idQueryPart("a-b.c_d~e") << "id=a-b.c_d~e";
        // Encoding works on UTF-8 bytes: "é" becomes two escapes, the space %20 rather than "+",
        // and "夏" three.
        QTest::newRow("utf-8 and space") << addSongQueryPart("é 夏") << "songIdToAdd=%C3%A9%20%E5%A4%8F&";
    }

    void queryParts()
    {
        QFETCH(QString, part);
        QFETCH(QString, expected);
        QCOMPARE(part, expected);
    }
};

QTEST_GUILESS_MAIN(TestSearchFanOut)
#include "tst_search_fan_out.moc"
