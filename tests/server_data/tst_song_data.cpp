/*
 * Runs the song data layer against a scripted server and a fixture database, and compares the
 * queries sent, the rows returned and the rows left stored. Each test creates its own DataFixture
 * first, then seeds rows or sets the service's handlers, and only then starts the task under test
 * through runTask. The scripted service records its calls and queries, so a test can tell an
 * answer fetched from the server from one read locally. Later tests leave the server out and check
 * the local queries against each other: pages, keys, outlines and index use.
 */
#include "database/song_store.h"
#include "database/sql_filters.h"
#include "server/data/playlist_relations.h"
#include "server/data/song_data.h"
#include "server/data/album_data.h"
#include "server/data/list_indexes.h"

#include "scripted_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Ids are consecutive decimal strings, so songRange(12, 3) gives "12", "13" and "14". A count of 0
// gives an empty list, which the paging handlers rely on for a page past the end.
QList<Song> songRange(int first, int count, MusicServerType kind = MusicServerType::subsonic)
{
    QList<Song> result;
    for (int i = first; i < first + count; ++i)
        result << songOf(QString::number(i), kind);
    return result;
}

// A server holding `total` songs that pages through them as asked.
std::function<PagedResult<Song>(const SongQuery&)> libraryOf(int total, bool reportTotal)
{
    return [total, reportTotal](const SongQuery& q) {
        // With 1120 songs and pages of 500, page 3 starts at 1000 and holds 120. Page 4 starts at
        // 1500, where 1120 - 1500 is negative, so qBound raises it to 0 and the page is empty
        // instead of having a negative count.
        const int first = (q.page - 1) * q.pageSize;
        const int n = qBound(0, total - first, q.pageSize);
        return pageOf(songRange(first, n), reportTotal ? std::optional<qint64>(total) : std::nullopt, q.page, q.pageSize);
    };
}

// Goes through SongRow::fromServer, the conversion from a server song to a database row, so seeded
// rows have the same form as converted server answers.
void storeSongs(const QList<Song>& songs)
{
    QList<SongRow> rows;
    for (const Song& s : songs)
        rows << SongRow::fromServer(s);
    runTask(saveSongs(rows));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// that slot adds. The names must therefore match exactly, and the column names and types must
// agree with the QFETCH lines.
class TestSongData : public QObject {
    Q_OBJECT
private slots:
    void allPagesFollowThePagingRule_data();
    void allPagesFollowThePagingRule();
    void repeatedOrEndlessPagesEndTheLoop_data();
    void repeatedOrEndlessPagesEndTheLoop();
    void outsideDirectModeReadsTheDatabaseOnly_data();
    void outsideDirectModeReadsTheDatabaseOnly();
    void serverFailureIsLoggedAndAnsweredFromTheDatabase();
    void audioStationRandomRule_data();
    void audioStationRandomRule();
    void filterItemsBecomeRequestValues_data();
    void filterItemsBecomeRequestValues();
    void audioStationAlbumFilterUsesTheStoredAlbumArtist();
    void localPageOrdersLimitsAndCounts();
    void everyOrderOfASectionComesFromAnIndex_data();
    void everyOrderOfASectionComesFromAnIndex();
    void keysAndOutlinesFollowTheWholeListRead_data();
    void keysAndOutlinesFollowTheWholeListRead();
    void playlistPageSizeZeroReplacesEveryRelation();
    void playlistSinglePageStoresItsPositions();
    void playlistFailureAnswersFromTheDatabase_data();
    void playlistFailureAnswersFromTheDatabase();
    void songDetailDeletesWhatTheServerNoLongerHas();
};

void TestSongData::allPagesFollowThePagingRule_data()
{
    // The 1120 songs arrive as 500, 500 and 120. With a total the loop can stop after the third
    // page; without one the short third page is not taken as the end, so a fourth, empty page has
    // to be fetched.
    QTest::addColumn<bool>("reportTotal");
    QTest::addColumn<int>("expectedCalls");
    QTest::newRow("total known") << true << 3;
    QTest::newRow("no total: an empty page ends it") << false << 4;
}

void TestSongData::allPagesFollowThePagingRule()
{
    QFETCH(bool, reportTotal);
    QFETCH(int, expectedCalls);
    DataFixture fixture;
    auto server = ScriptedService::make(MusicServerType::navidrome, true);
    server->onGetSongs = libraryOf(1120, reportTotal);

    // Page size 0 asks for the whole list, which is fetched in pages of 500.
    const PagedResult<SongRow> result = runTask(songs(server, 0));

    QCOMPARE(server->callCount("getSongs"), expectedCalls);
    for (int i = 0; i < expectedCalls; ++i) {
        QCOMPARE(server->songQueries[i].page, i + 1);
        QCOMPARE(server->songQueries[i].pageSize, 500);
    }
    QCOMPARE(result.items.size(), 1120);
    // A whole-list read reports total 0, page 1 and page size 0 even though it returns 1120 rows,
    // so a caller must count the items and not trust the total.
    QCOMPARE(result.total, std::optional<qint64>(0));
    QCOMPARE(result.page, 1);
    QCOMPARE(result.pageSize, 0);
    // Reading from the server also stores what was read, and the rows of all pages must arrive,
    // not just those of the last one.
    QCOMPARE(fixture.count("SELECT count(*) FROM song"), 1120);
}

void TestSongData::repeatedOrEndlessPagesEndTheLoop_data()
{
    // Neither server here ever reports a total, so the loop has to stop by itself. A repeated page
    // is noticed on the second call and its 500 songs are kept once; the endless server gives one
    // song a call, so 2000 calls leave 2000 rows.
    QTest::addColumn<bool>("samePage");
    QTest::addColumn<int>("expectedCalls");
    QTest::addColumn<int>("expectedRows");
    QTest::addColumn<QString>("warning");
    // A server that ignores the offset answers page 1 forever.
    QTest::newRow("same page again") << true << 2 << 500 << QStringLiteral("与上一页相同");
    // New items on every page and never a total: the cap ends it.
    QTest::newRow("endless new pages") << false << 2000 << 2000 << QStringLiteral("达到上限");
}

void TestSongData::repeatedOrEndlessPagesEndTheLoop()
{
    QFETCH(bool, samePage);
    QFETCH(int, expectedCalls);
    QFETCH(int, expectedRows);
    QFETCH(QString, warning);
    DataFixture fixture;
    LogCapture log;
    auto server = ScriptedService::make(MusicServerType::subsonic, true);
    if (samePage) {
        // The requested page number is echoed back but does not affect the songs, so only
        // comparing the contents can show that the server is repeating itself.
        server->onGetSongs = [](const SongQuery& q) { return pageOf(songRange(0, 500), std::nullopt, q.page, q.pageSize); };
    } else {
        // A full page is 500; one new song a page with page size 1 keeps the rule asking.
        server->onGetSongs = [](const SongQuery& q) { return pageOf(songRange(q.page, 1), std::nullopt, q.page, 1); };
    }

    const PagedResult<SongRow> result = runTask(songs(server, 0), 60000);

    QCOMPARE(server->callCount("getSongs"), expectedCalls);
    QCOMPARE(result.items.size(), expectedRows);
    QVERIFY2(log.contains(warning, true), qPrintable(log.dump()));
    // The text must be logged at warning level, since the check before it would accept a message
    // of any level.
    QVERIFY(!log.messages(LogLevel::warning).filter(warning).isEmpty());
}

void TestSongData::outsideDirectModeReadsTheDatabaseOnly_data()
{
    QTest::addColumn<MusicServerType>("kind");
    // An empty selection still has to read the section "default". It must not mean every section,
    // or the song in "other" would be returned as well.
    QTest::addColumn<QString>("selected");   // the server's selected section
    QTest::addColumn<QString>("stored");     // the section its records carry
    QTest::newRow("subsonic, section chosen") << MusicServerType::subsonic << "default" << "default";
    // The kinds without sections select none, and their records carry "default".
    QTest::newRow("subsonic, none chosen") << MusicServerType::subsonic << "" << "default";
    QTest::newRow("navidrome, none chosen") << MusicServerType::navidrome << "" << "default";
    QTest::newRow("audio station, none chosen") << MusicServerType::audioStation << "" << "default";
    QTest::newRow("jellyfin view") << MusicServerType::jellyfin << "v1" << "v1";
}

void TestSongData::outsideDirectModeReadsTheDatabaseOnly()
{
    QFETCH(MusicServerType, kind);
    QFETCH(QString, selected);
    QFETCH(QString, stored);
    DataFixture fixture;
    // Only "a" and "b" match both the server and the section. "c" differs by server and "d" by
    // section, so dropping either condition from the query would change the count of 2.
    storeSongs({songOf("a", kind, "S1", stored), songOf("b", kind, "S1", stored), songOf("c", kind, "S2", stored),
        songOf("d", kind, "S1", "other")});
    auto server = ScriptedService::make(kind, false, "S1", selected);

    const auto result = runTask(songs(server, 20, {.sortTypes = sortList({SortType::nameAsc})}));

    // With the direct flag false and no force option, the service must not be called at all, not
    // even for a total.
    QVERIFY(server->calls.isEmpty());
    QCOMPARE(result.items.size(), 2);
    QCOMPARE(result.items[0].id, QStringLiteral("a"));
    QCOMPARE(result.items[1].id, QStringLiteral("b"));
    QCOMPARE(result.total, std::optional<qint64>(2));
}

// The force option sends the request to the server although the service is not in direct mode.
// When that one call throws, the error is logged and the caller gets the stored song instead of an
// exception.
void TestSongData::serverFailureIsLoggedAndAnsweredFromTheDatabase()
{
    DataFixture fixture;
    storeSongs({songOf("a")});
    LogCapture log;
    auto server = ScriptedService::make(MusicServerType::jellyfin, false);
    server->onGetSongs = [](const SongQuery&) -> PagedResult<Song> { throw ScriptedFailure("connection refused"); };

    const auto result = runTask(songs(server, 20, {.force = true}));

    QCOMPARE(server->callCount("getSongs"), 1);
    QVERIFY2(log.contains("songs error: connection refused"), qPrintable(log.dump()));
    QCOMPARE(result.items.size(), 1);
}

void TestSongData::audioStationRandomRule_data()
{
    // Random combined with another order loses: it is taken out of the list, the request is not
    // random, and the page size sent is 2000 instead of the 50 asked for. Random alone stays,
    // keeps the 50 and still sends one sort option.
    QTest::addColumn<QList<SortType>>("sorts");
    QTest::addColumn<QList<SortType>>("sortsAfter");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("random");
    QTest::addColumn<int>("sentSorts");
    QTest::newRow("random with another order")
        << QList<SortType>{SortType::random, SortType::nameAsc} << QList<SortType>{SortType::nameAsc} << 2000 << false << 1;
    QTest::newRow("random alone") << QList<SortType>{SortType::random} << QList<SortType>{SortType::random} << 50 << true
                                  << 1;
}

void TestSongData::audioStationRandomRule()
{
    QFETCH(QList<SortType>, sorts);
    QFETCH(QList<SortType>, sortsAfter);
    QFETCH(int, pageSize);
    QFETCH(bool, random);
    QFETCH(int, sentSorts);
    DataFixture fixture;
    auto server = ScriptedService::make(MusicServerType::audioStation, true);
    server->onGetSongs = [](const SongQuery& q) { return pageOf(songRange(0, 3, MusicServerType::audioStation), 3, q.page, q.pageSize); };
    // The list is shared with the call, which removes random from it in place. The test keeps its
    // own handle so that it can compare the caller's list afterwards.
    SortList callerSorts = sortList(sorts);

    runTask(songs(server, 50, {.sortTypes = callerSorts}));

    QCOMPARE(server->callCount("getSongs"), 1);
    const SongQuery& q = server->songQueries.first();
    QCOMPARE(q.pageSize, pageSize);
    QCOMPARE(q.random, random);
    QCOMPARE(q.sortOptions.size(), sentSorts);
    QCOMPARE(*callerSorts, sortsAfter);
    // Checked only for the ordered case: nameAsc has to arrive as a sort by title with the flag
    // false.
    if (!random)
        QCOMPARE(q.sortOptions.first(), (SortOption{Sort::title, false}));
}

void TestSongData::filterItemsBecomeRequestValues_data()
{
    QTest::addColumn<MusicServerType>("kind");
    QTest::addColumn<QList<FilterItem>>("filters");
    QTest::addColumn<std::optional<double>>("rating");
    QTest::addColumn<std::optional<QStringList>>("years");
    QTest::addColumn<std::optional<QString>>("suffix");
    // The same four stars become a rating of 8.0 on Jellyfin, Emby and Plex, where the value is
    // doubled, and stay 4.0 on the other three kinds.
    const QList<FilterItem> stars{{FilterType::stars, 4}};
    for (auto kind : {MusicServerType::jellyfin, MusicServerType::emby, MusicServerType::plex})
        QTest::addRow("stars 4 on %s", qPrintable(enumName(kind))) << kind << stars << std::optional<double>(8.0)
                                                                    << std::optional<QStringList>() << std::optional<QString>();
    for (auto kind : {MusicServerType::subsonic, MusicServerType::navidrome, MusicServerType::audioStation})
        QTest::addRow("stars 4 on %s", qPrintable(enumName(kind))) << kind << stars << std::optional<double>(4.0)
                                                                    << std::optional<QStringList>() << std::optional<QString>();
    // A decade is sent as a list of single years with both ends included, so 1990 becomes the ten
    // strings "1990" to "1999".
    QStringList nineties;
    for (int y = 1990; y <= 1999; ++y)
        nineties << QString::number(y);
    QTest::newRow("decade 1990") << MusicServerType::subsonic
                                 << QList<FilterItem>{{FilterType::decade, QVariant::fromValue(DecadeRange::of(1990))}}
                                 << std::optional<double>() << std::optional<QStringList>(nineties) << std::optional<QString>();
    // A later item of a kind replaces the earlier one; unsent kinds change nothing.
    QTest::newRow("later file type wins") << MusicServerType::subsonic
                                          << QList<FilterItem>{{FilterType::fileType, "MP3"}, {FilterType::multipleVersions, true},
                                                 {FilterType::fileType, "FLAC"}}
                                          << std::optional<double>() << std::optional<QStringList>()
                                          << std::optional<QString>("flac");
}

void TestSongData::filterItemsBecomeRequestValues()
{
    QFETCH(MusicServerType, kind);
    QFETCH(QList<FilterItem>, filters);
    QFETCH(std::optional<double>, rating);
    QFETCH(std::optional<QStringList>, years);
    QFETCH(std::optional<QString>, suffix);
    DataFixture fixture;
    auto server = ScriptedService::make(kind, true);
    // An empty page with total 0 ends the read after one request, so the query inspected below is
    // the only one sent.
    server->onGetSongs = [](const SongQuery& q) { return pageOf(QList<Song>{}, 0, q.page, q.pageSize); };

    runTask(songs(server, 20, {.filters = filters}));

    QCOMPARE(server->songQueries.size(), 1);
    const SongQuery& q = server->songQueries.first();
    QCOMPARE(q.rating, rating);
    QCOMPARE(q.years, years);
    // The suffix is sent in lower case: the filter value "FLAC" is expected as "flac".
    QCOMPARE(q.suffix, suffix);
    // Values that no filter set must stay unset. An empty string or false in their place would be
    // a condition of its own.
    QVERIFY(!q.favourite && !q.searchText && !q.genre && !q.albumId);
}

// For this kind an album filter is not sent as an album id. The album is looked up in the database
// and its album artist is sent as the artist id, so the answer may cover more than the one album.
void TestSongData::audioStationAlbumFilterUsesTheStoredAlbumArtist()
{
    DataFixture fixture;
    auto server = ScriptedService::make(MusicServerType::audioStation, true);
    server->onGetSongs = [](const SongQuery& q) { return pageOf(QList<Song>{}, 0, q.page, q.pageSize); };
    Album stored = albumOf("alb", "Blue", MusicServerType::audioStation);
    stored.albumArtists = {QStringLiteral("Joni")};
    // The album must be stored before the first request, because the artist comes from this row
    // and not from the server.
    runTask(saveAlbums({AlbumRow::fromServer(stored)}));

    runTask(songs(server, 20, {.filters = QList<FilterItem>{{FilterType::album, "alb"}}}));
    runTask(songs(server, 20, {.filters = QList<FilterItem>{{FilterType::album, "missing"}}}));

    QCOMPARE(server->songQueries[0].artistId, std::optional<QString>("Joni"));
    QCOMPARE(server->songQueries[0].albumId, std::nullopt);
    // An album that is not in the database leaves both ids unset. The request still goes out,
    // without any narrowing by album or artist.
    QCOMPARE(server->songQueries[1].artistId, std::nullopt);
    QCOMPARE(server->songQueries[1].albumId, std::nullopt);
}

void TestSongData::localPageOrdersLimitsAndCounts()
{
    DataFixture fixture;
    // The indexes are set up before any song is stored, and running the setup twice must not fail.
    runTask(ensureSongListIndexes());
    runTask(ensureSongListIndexes());   // a second open finds them in place
    storeSongs(songRange(0, 12));
    QList<FilterItem> filters{{FilterType::serverId, "S1"}, {FilterType::sectionId, "default"}};

    const auto page2 = runTask(localSongsPage(filters, 2, 5, {SortType::idDesc}));
    QCOMPARE(page2.items.size(), 5);
    QCOMPARE(page2.total, std::optional<qint64>(12));
    // Page 2 with five rows a page starts at index 5 of the whole list. The expected row is taken
    // from a read with page size 0, which returns every row, so the test does not depend on how
    // ids are ordered.
    QCOMPARE(page2.items.first().rowKey, runTask(localSongsPage(filters, 1, 0, {SortType::idDesc})).items[5].rowKey);
    QVERIFY(page2.items.first().local.has_value());

    // Random after another order must neither drop nor repeat rows; only the number of rows is
    // checked here.
    const auto all = runTask(localSongsPage(filters, 1, 0, {SortType::nameAsc, SortType::random}));
    QCOMPARE(all.items.size(), 12);

    // A random page draws distinct rows of the section; the draw follows new songs and the last
    // page holds only what is left.
    auto randomKeys = [&](int page, int size) {
        const auto result = runTask(localSongsPage(filters, page, size, {SortType::random}));
        // Keys go into a set, so a row drawn twice makes the set smaller than the page and fails
        // the size checks.
        QSet<QString> keys;
        for (const SongRow& row : result.items) {
            keys.insert(row.rowKey);
            // A row without local state adds a marker key. A page of five would then give six
            // keys, so the size checks catch this as well.
            if (!row.local)
                keys.insert("missing local state");
        }
        return std::make_pair(result, keys);
    };
    auto [drawn, drawnKeys] = randomKeys(1, 5);
    QCOMPARE(drawn.total, std::optional<qint64>(12));
    QCOMPARE(drawnKeys.size(), 5);
    // A draw of 12 has to cover the whole section, which also makes it the reference for the
    // smaller draw: each of the five keys must be among these.
    const auto allKeys = randomKeys(1, 12).second;
    QCOMPARE(allKeys.size(), 12);
    QVERIFY(allKeys.contains(drawnKeys));
    // Twelve songs in pages of five leave two for page 3 and nothing for page 4.
    QCOMPARE(randomKeys(3, 5).second.size(), 2);
    QVERIFY(randomKeys(4, 5).first.items.isEmpty());
    // Three more songs bring the section to 15. Both the random draw and the total must follow at
    // once, so neither may rest on an earlier count.
    storeSongs(songRange(12, 3));
    QCOMPARE(randomKeys(1, 15).second.size(), 15);
    QCOMPARE(runTask(localSongsPage(filters, 1, 5, {SortType::idDesc})).total, std::optional<qint64>(15));
    // The rows are deleted with plain SQL, past the functions that save songs. The total read next
    // must still drop back to 12.
    runTask(requireAppDatabase()->execute("DELETE FROM song WHERE item_id IN ('12', '13', '14')"));

    // A keyword counts in the same pass; a page past the end still reports the total.
    QCOMPARE(runTask(localSongsPage(filters, 1, 5, {SortType::idDesc})).total, std::optional<qint64>(12));
    filters.prepend({FilterType::keyword, "SONG 1"});
    // Of the songs 0 to 11 the keyword fits 1, 10 and 11, so the total is 3 although the page
    // holds two rows.
    QCOMPARE(runTask(localSongsPage(filters, 1, 2, {SortType::nameAsc})).total, std::optional<qint64>(3));
    // Page 5 with two rows a page would start at row 8, beyond the three matches. The total then
    // cannot be taken from a returned row, because there is none.
    const auto beyond = runTask(localSongsPage(filters, 5, 2, {SortType::nameAsc}));
    QVERIFY(beyond.items.isEmpty());
    QCOMPARE(beyond.total, std::optional<qint64>(3));
}

void TestSongData::everyOrderOfASectionComesFromAnIndex_data()
{
    QTest::addColumn<int>("sortIndex");
    for (int i = 0; i < enumCount<SortType>(); ++i) {
        // Random is left out because no index can supply its order. Every other sort type is
        // covered, so a newly added one is tested without a change here.
        if (SortType(i) != SortType::random)
            QTest::newRow(qPrintable(enumName(SortType(i)))) << i;
    }
}

// A page of a section in any order walks one index from its first row: no sort of the whole
// section, also on a file where an earlier version left its own key index.
void TestSongData::everyOrderOfASectionComesFromAnIndex()
{
    QFETCH(int, sortIndex);
    const auto sort = SortType(sortIndex);
    DataFixture fixture;
    // Creates an index under the old name before the setup runs. The setup has to remove it, not
    // merely add its own beside it, as the query on sqlite_master checks.
    runTask(fixture.db->execute("CREATE INDEX song_order_key ON song (server_id, section_id, _id)"));
    runTask(ensureSongListIndexes());
    QVERIFY(runTask(fixture.db->rawQuery("SELECT name FROM sqlite_master WHERE name = 'song_order_key'")).isEmpty());
    QList<Song> songs = songRange(0, 30);
    // Songs 20 to 29 move to another section, so the section condition has rows to exclude.
    for (qsizetype i = 20; i < songs.size(); ++i)
        songs[i].sectionId = "other";
    storeSongs(songs);

    const QString order = songOrderBy(sort);
    // Ties are broken by rowid in the same direction as the sort. SQLite keeps the rowid at the
    // end of each index entry, so one walk, forward or backward, gives both orders; opposite
    // directions would need an extra sort.
    const QString tie = order.endsWith(" DESC") ? "a.rowid DESC" : "a.rowid ASC";
    const SqlRows plan = runTask(fixture.db->rawQuery(
        "EXPLAIN QUERY PLAN SELECT a.rowid FROM song a WHERE a.server_id = ? AND a.section_id = ? ORDER BY a." + order
            + ", " + tie + " LIMIT 5",
        {"S1", "default"}));
    QStringList steps;
    for (const SqlRow& row : plan)
        steps << row.value("detail").toString();
    const QString text = steps.join(" | ");
    // SQLite names a temporary B-tree in the plan when it has to sort rows itself. Its absence
    // shows that the rows leave the index already in order.
    QVERIFY2(!text.contains("TEMP B-TREE"), qPrintable(text));
    // Both equality conditions must be part of the index search. An index that only supplied the
    // order would walk through the songs of other sections too.
    QVERIFY2(text.contains("INDEX") && text.contains("server_id=? AND section_id=?"), qPrintable(text));

    if (sort == SortType::idAsc || sort == SortType::idDesc) {
        QStringList expected;
        for (const Song& song : songs.mid(0, 20))
            expected << song.id;
        // Ids are text and sort as strings, so the expected order is 0, 1, 10, 11 up to 19, then
        // 2, 3 and so on, not the numeric one.
        std::sort(expected.begin(), expected.end());
        if (sort == SortType::idDesc)
            std::reverse(expected.begin(), expected.end());
        QStringList read;
        const QList<FilterItem> filters{{FilterType::serverId, "S1"}, {FilterType::sectionId, "default"}};
        for (const SongRow& row : runTask(localSongsPage(filters, 1, 0, {sort})).items)
            read << row.id;
        QCOMPARE(read, expected);
    }
}

void TestSongData::keysAndOutlinesFollowTheWholeListRead_data()
{
    // The rows are chosen to produce ties, because keys, outlines and pages come from separate
    // reads and could differ exactly where the sort leaves the order open.
    QTest::addColumn<QList<FilterItem>>("extraFilters");
    QTest::addColumn<QList<SortType>>("sorts");
    using Sorts = QList<SortType>;
    using Filters = QList<FilterItem>;
    QTest::newRow("newest first, added at one time") << Filters{} << Sorts{SortType::addTimeDesc};
    QTest::newRow("by name, titles shared") << Filters{} << Sorts{SortType::nameAsc};
    QTest::newRow("by name then id") << Filters{} << Sorts{SortType::nameDesc, SortType::idAsc};
    QTest::newRow("album order: disc, track") << Filters{} << Sorts{SortType::albumAsc};
    QTest::newRow("favourites by star time") << Filters{{FilterType::favorite, true}} << Sorts{SortType::starTimeDesc};
    QTest::newRow("a keyword") << Filters{{FilterType::keyword, "Same"}} << Sorts{SortType::idDesc};
    QTest::newRow("a keyword matching nothing") << Filters{{FilterType::keyword, "nowhere"}} << Sorts{SortType::nameAsc};
}

// The keys and the outlines of a whole list are what reading every row gives, and what its
// pages give, in the same order, ties included.
void TestSongData::keysAndOutlinesFollowTheWholeListRead()
{
    QFETCH(QList<FilterItem>, extraFilters);
    QFETCH(QList<SortType>, sorts);
    DataFixture fixture;
    runTask(ensureSongListIndexes());
    QList<Song> songs = songRange(0, 14);
    // One time is shared by all songs, so sorting by the time added leaves the whole order to the
    // tie rule.
    const QDateTime added = QDateTime::currentDateTime();
    for (int i = 0; i < songs.size(); ++i) {
        Song& song = songs[i];
        if (i % 3 == 0)
            song.title = QStringLiteral("Same");
        // Disc and track repeat: songs 2, 6 and 10 are all disc 1, track 2, so the album order has
        // ties within a disc.
        song.discNumber = 1 + i % 2;
        song.track = i % 4;
        song.createTime = added;
        // Songs 1, 5, 9 and 13 stay unstarred. The other ten have only two star times, one second
        // apart, so the favourites list has ties as well.
        if (i % 4 != 1)
            song.starred = added.addSecs(i % 2);
        if (i % 5 == 0)
            song.coverArtId = QStringLiteral("c%1").arg(i);
        if (i % 7 == 0)
            song.path.reset();
        song.artists = i % 2 ? QStringList{"A", "B"} : QStringList{"A"};
        // Must run after the fields above are set, since keys computed earlier would still belong
        // to the old title.
        computeSongSortKeys(song);
    }
    storeSongs(songs);
    // another section's songs are not the list's
    QList<Song> elsewhere = songRange(100, 3);
    for (Song& song : elsewhere)
        song.sectionId = QStringLiteral("other");
    storeSongs(elsewhere);
    QList<FilterItem> filters{{FilterType::serverId, "S1"}, {FilterType::sectionId, "default"}};
    filters << extraFilters;

    QStringList read;
    QStringList readShown;   // what a list of the songs shows
    // Works for full rows and for outlines, as both have these fields. An unset cover or path
    // becomes "-", so a missing value in one read and a present one in the other shows up as a
    // difference.
    auto shown = [](const auto& row) {
        return QStringList{row.rowKey, row.serverType, row.serverId, row.sectionId, row.id, row.title, row.album,
                           row.artists.join(u'/'), row.coverArtId.value_or("-"), row.path.value_or("-")}.join(u'|');
    };
    for (const SongRow& row : runTask(localSongsPage(filters, 1, 0, sorts)).items) {
        read << row.rowKey;
        readShown << shown(row);
    }
    const QStringList keys = runTask(localSongKeys(filters, sorts));
    QCOMPARE(keys, read);
    // and what the list's pages show one after the other: a row picked by its place in the
    // whole list is the row shown there
    QStringList paged;
    // Five pages of four cover more than the 14 songs: an unfiltered list gives 4, 4, 4, 2 and an
    // empty last page. A row skipped or repeated at a page border breaks the comparison.
    for (int page = 1; page <= 5; ++page)
        for (const SongRow& row : runTask(localSongsPage(filters, page, 4, sorts)).items)
            paged << row.rowKey;
    QCOMPARE(paged, read);
    QStringList outlines;
    for (const SongOutline& row : runTask(localSongOutlines(filters, sorts)))
        outlines << shown(row);
    QCOMPARE(outlines, readShown);
    // Only the "nowhere" case may be empty. Without this check the comparisons above would also
    // pass if every read returned nothing.
    QCOMPARE(keys.isEmpty(), extraFilters.value(0).value == QVariant("nowhere"));
}

void TestSongData::playlistPageSizeZeroReplacesEveryRelation()
{
    DataFixture fixture;
    // The direct flag is false, yet a playlist is still requested from the server, unlike a plain
    // song list.
    auto server = ScriptedService::make(MusicServerType::subsonic, false);
    // An entry the playlist lost since the last visit.
    const QString key = QStringLiteral("subsonic_S1_default_p1");
    runTask(saveSongListRelations({SongListRelationRow{key, "Mix", "subsonic_S1_default_gone", "Gone", 0, "gone"}}));
    server->onGetPlaylistSongs = [](const ScriptedService::PlaylistSongsCall& c) {
        const int first = (c.page - 1) * c.pageSize;
        // The handler cuts its 700 songs by the page size it is asked for, so the two calls
        // expected below must not overlap or leave a gap.
        return pageOf(songRange(first, qBound(0, 700 - first, c.pageSize)), 700, c.page, c.pageSize);
    };

    const auto result = runTask(songsInPlaylist(server, "p1", "Mix", 0, SortType::addTimeAsc));

    QCOMPARE(server->callCount("getPlaylistSongs"), 2);
    QCOMPARE(server->playlistSongsCalls.first().playlistId, QStringLiteral("p1"));
    QCOMPARE(server->playlistSongsCalls.first().sorts, (QList<SortOption>{{Sort::recentAdd, false}}));
    QCOMPARE(result.items.size(), 700);
    // A full listing replaces the stored entries: exactly 700 remain and the lost one is gone. The
    // highest position is 699, so positions count on from 0 across pages instead of starting again
    // on each.
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list_relation WHERE song_list_id = ?", {key}), 700);
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list_relation WHERE remove_id = 'gone'"), 0);
    QCOMPARE(fixture.count("SELECT max(list_index) FROM song_list_relation"), 699);

    // The database answer keeps the playlist's order.
    const auto stored = runTask(localSongsInPlaylist(key, "S1", "default", 1, 0, SortType::addTimeAsc));
    QCOMPARE(stored.items.size(), 700);
    QCOMPARE(stored.total, std::optional<qint64>(700));
    QCOMPARE(stored.items[1].id, QStringLiteral("1"));
    QCOMPARE(stored.items[1].removeId, std::optional<QString>("1"));
    // Descending order starts at the last position, so the first of the three rows is song 699.
    const auto reversed = runTask(localSongsInPlaylist(key, "S1", "default", 1, 3, SortType::addTimeDesc));
    QCOMPARE(reversed.items.first().id, QStringLiteral("699"));
}

void TestSongData::playlistSinglePageStoresItsPositions()
{
    DataFixture fixture;
    auto server = ScriptedService::make(MusicServerType::subsonic, false);
    const QString key = QStringLiteral("subsonic_S1_default_p1");
    // This entry is not in the server's answer. It must survive, because one page of 40 entries
    // cannot show that it was removed.
    runTask(saveSongListRelations({SongListRelationRow{key, "Mix", "subsonic_S1_default_old", "Old", 5, "old"}}));
    server->onGetPlaylistSongs = [](const ScriptedService::PlaylistSongsCall& c) {
        return pageOf(songRange(0, 1), 40, c.page, c.pageSize);
    };

    const auto result = runTask(songsInPlaylist(server, "p1", "Mix", 1, SortType::addTimeAsc));

    QCOMPARE(result.total, std::optional<qint64>(40));
    // The count helper returns the value of a single-cell query, so here it reads the position
    // itself: the first entry of page 1 is stored at 0.
    QCOMPARE(fixture.count("SELECT list_index FROM song_list_relation WHERE remove_id = '0'"), 0);
    // Other entries stay: only a full listing replaces them.
    QCOMPARE(fixture.count("SELECT count(*) FROM song_list_relation"), 2);
}

void TestSongData::playlistFailureAnswersFromTheDatabase_data()
{
    QTest::addColumn<bool>("missingRemoveId");
    // The second text is only the beginning of the message, as the wording that follows it is not
    // fixed by this test.
    QTest::addColumn<QString>("logged");
    QTest::newRow("server error") << false << QStringLiteral("songsInPlaylist error: timed out");
    QTest::newRow("entry without removal id") << true << QStringLiteral("songsInPlaylist error: ");
}

void TestSongData::playlistFailureAnswersFromTheDatabase()
{
    QFETCH(bool, missingRemoveId);
    QFETCH(QString, logged);
    DataFixture fixture;
    LogCapture log;
    auto server = ScriptedService::make(MusicServerType::subsonic, false);
    const QString key = QStringLiteral("subsonic_S1_default_p1");
    // Both the song and its playlist entry are stored, since the local answer is built from the
    // entry and returns the song it points to.
    storeSongs({songOf("x")});
    runTask(saveSongListRelations({SongListRelationRow{key, "Mix", "subsonic_S1_default_x", "Song x", 0, "x"}}));
    server->onGetPlaylistSongs = [missingRemoveId](const ScriptedService::PlaylistSongsCall& c) -> PagedResult<Song> {
        if (!missingRemoveId)
            throw ScriptedFailure("timed out");
        QList<Song> page = songRange(0, 2);
        // One entry without a removal id makes the whole answer count as failed. The other song is
        // not returned either; the result is the stored playlist with "x".
        page[1].removeId.reset();
        return pageOf(page, 2, c.page, c.pageSize);
    };

    const auto result = runTask(songsInPlaylist(server, "p1", "Mix", 0, SortType::addTimeAsc));

    QVERIFY2(log.contains(logged, true), qPrintable(log.dump()));
    QCOMPARE(result.items.size(), 1);
    QCOMPARE(result.items.first().id, QStringLiteral("x"));
}

void TestSongData::songDetailDeletesWhatTheServerNoLongerHas()
{
    DataFixture fixture;
    // The same id exists on two servers. A deletion that matched the id alone would remove both
    // rows.
    storeSongs({songOf("s1"), songOf("s1", MusicServerType::subsonic, "S2")});
    auto server = ScriptedService::make(MusicServerType::subsonic, true);
    // An empty optional is a successful answer saying that the song does not exist, unlike an
    // exception. Only such an answer is used here to delete the stored row.
    server->onGetSong = [](const QString&) { return std::optional<Song>(); };

    // The database alone still finds it.
    QVERIFY(runTask(songDetailExt(ScriptedService::make(MusicServerType::subsonic, false), "s1")).has_value());
    QCOMPARE(runTask(songDetailExt(server, "s1")), std::nullopt);
    QCOMPARE(fixture.count("SELECT count(*) FROM song WHERE server_id = 'S1'"), 0);
    QCOMPARE(fixture.count("SELECT count(*) FROM song WHERE server_id = 'S2'"), 1);

    Song fresh = songOf("s2");
    fresh.title = QStringLiteral("Fresh");
    server->onGetSong = [fresh](const QString&) { return std::optional<Song>(fresh); };
    // A song found on the server is stored and returned with its local state, though no row for it
    // existed before.
    const auto row = runTask(songDetailExt(server, "s2"));
    QVERIFY(row && row->local);
    QCOMPARE(row->title, QStringLiteral("Fresh"));
    QCOMPARE(fixture.count("SELECT count(*) FROM song WHERE title = 'Fresh'"), 1);
}

// The test needs no GUI, so a core application is enough. The .moc file has to be included because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSongData)
#include "tst_song_data.moc"
