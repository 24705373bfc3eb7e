/*
 * Exercises library search, in-memory song filtering and the daily recommendations. Search tests
 * store rows, query by keyword and compare the ranked titles, with a scripted server standing in
 * when the direct mode path is wanted. Recommendation tests fill the song table, mark songs for a
 * day in local_song and check when that selection is reused or drawn again. The two tables meet
 * through the row key, type_server_section_id, so the helpers here must build the same keys as the
 * stored songs.
 */
#include "database/local_song_store.h"
#include "database/song_store.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/filter_songs.h"
#include "server/data/library_search_result.h"
#include "server/data/recommendations.h"
#include "server/data/search_data.h"

#include "scripted_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// With the default date all songs are equally new, so the database's newest-first order says
// nothing about them. Tests that check this order pass their own ISO dates.
SongRow titled(const QString& id, const QString& title, const QString& serverId = QStringLiteral("S1"),
    const QString& created = QStringLiteral("2024-01-01T00:00:00"))
{
    Song song = songOf(id, MusicServerType::subsonic, serverId);
    song.title = title;
    song.createTime = QDateTime::fromString(created, Qt::ISODate);
    return SongRow::fromServer(song);
}

QStringList titlesOf(const QList<SongRow>& songs)
{
    QStringList titles;
    for (const SongRow& s : songs)
        titles << s.title;
    return titles;
}

// `count` songs of S1 of `duration` seconds each.
void storeLibrary(int count, qint64 duration, int firstId = 0)
{
    QList<SongRow> rows;
    // A second batch needs a firstId beyond the first batch, otherwise both would share row keys.
    // For example, 200 songs from 0 and 50 from 1000 use the ids 0 to 199 and 1000 to 1049.
    for (int i = firstId; i < firstId + count; ++i) {
        Song song = songOf(QString::number(i));
        song.duration = duration;
        rows << SongRow::fromServer(song);
    }
    runTask(saveSongs(rows));
}

// Marks the songs 0 to count - 1. The keys are written out by hand and must equal the row keys of
// the songs from storeLibrary, or the marks would belong to no song.
void markRecommended(int count, const QString& dateKey)
{
    QList<LocalSongRow> marks;
    for (int i = 0; i < count; ++i)
        marks << LocalSongRow{QStringLiteral("subsonic_S1_default_%1").arg(i), {}, {}, {}, dateKey};
    runTask(saveLocalSongs(marks));
}

} // namespace

// Slots ending in _data fill the table for their namesake. The column names given there must match
// the names fetched with QFETCH in the test.
class TestSearchRecommend : public QObject {
    Q_OBJECT
private slots:
    void relevanceRanksByLengthDifference();
    void searchResultFromServerKeepsTheReplyOrder();
    void filterSongsInMemory_data();
    void filterSongsInMemory();
    void localSearchCoversEveryServer();
    void localSearchTakesTheKeywordAsWritten_data();
    void localSearchTakesTheKeywordAsWritten();
    void localSearchRowsCarryTheirLocalColumns();
    void audioStationSearchTakesArtistsOfTheCurrentServer();
    void serverSearchStoresWhatCameBack();
    void completeRecommendationsNeedNoDraw();
    void shortOrForcedRecommendationsAreRedrawn_data();
    void shortOrForcedRecommendationsAreRedrawn();
    void recommendationsTooFewForTheLimitAreEmpty();
    void aDrawKeepsWhatOtherStepsSaveMeanwhile();
};

void TestSearchRecommend::relevanceRanksByLengthDifference()
{
    // Scores count the characters beyond the keyword: for "ab", the title "ab" has 0 extra, "abc"
    // 1 and "xab12" 3. "AB" and the empty title do not contain the keyword as written and share
    // the score 99999, so their mutual order is left unchecked.
    LibrarySearchResult result;
    for (const QString& t : {QStringLiteral("AB"), QStringLiteral("xab12"), QStringLiteral(""), QStringLiteral("abc"),
             QStringLiteral("ab")})
        result.songs << titled(t, t);
    Artist love = artistOf("1", "Love");
    result.artists << ArtistRow::fromServer(love) << ArtistRow::fromServer(artistOf("2", "love"));

    result.sortByRelevance(QStringLiteral("ab"));
    QCOMPARE(titlesOf(result.songs).mid(0, 3), (QStringList{"ab", "abc", "xab12"}));
    QCOMPARE(relevanceScore(QStringLiteral("AB"), QStringLiteral("ab")), 99999);
    QCOMPARE(relevanceScore(QString(), QStringLiteral("ab")), 99999);

    // Matching for the score respects case, so "love" moves ahead of "Love" although both have the
    // keyword's length.
    result.sortByRelevance(QStringLiteral("love"));
    QCOMPARE(result.artists.first().name, QStringLiteral("love"));
}

void TestSearchRecommend::searchResultFromServerKeepsTheReplyOrder()
{
    SearchResult reply{{songOf("2"), songOf("1")}, {albumOf("a", "A")}, {artistOf("r", "R")}};
    // Conversion alone does not sort: song 2 stays first, as in the reply. The rows were not read
    // from the database, so they carry no sync id, but their row key is already complete.
    const LibrarySearchResult result = LibrarySearchResult::fromServer(reply);
    QCOMPARE(result.songs.size(), 2);
    QCOMPARE(result.songs.first().rowKey, QStringLiteral("subsonic_S1_default_2"));
    QCOMPARE(result.songs.first().syncId, std::nullopt);
    QCOMPARE(result.albums.first().title, QStringLiteral("A"));
    QCOMPARE(result.artists.first().name, QStringLiteral("R"));
}

void TestSearchRecommend::filterSongsInMemory_data()
{
    QTest::addColumn<QString>("serverType");
    QTest::addColumn<QList<FilterItem>>("filters");
    QTest::addColumn<QStringList>("kept");
    const QStringList all{"plain", "Live (2001)", "全角（现场）", "starred", "rated"};
    QTest::newRow("no filters") << "subsonic" << QList<FilterItem>{} << all;
    // The keyword is in no title. It matches the artist "Joni" of the song "rated", regardless of
    // case.
    QTest::newRow("keyword in artists") << "subsonic" << QList<FilterItem>{{FilterType::keyword, "JONI"}}
                                        << QStringList{"rated"};
    // A bracketed part in the title marks a version, and full-width brackets count just like the
    // ASCII ones.
    QTest::newRow("multiple versions") << "subsonic" << QList<FilterItem>{{FilterType::multipleVersions, true}}
                                       << QStringList{"Live (2001)", "全角（现场）"};
    QTest::newRow("favorite") << "subsonic" << QList<FilterItem>{{FilterType::favorite, true}} << QStringList{"starred"};
    // On this scale the rating is compared directly: 4 passes and 9 does not, so the filter asks
    // for exactly that many stars and not for at least as many.
    QTest::newRow("stars on a 5 scale") << "subsonic" << QList<FilterItem>{{FilterType::stars, 4}}
                                        << QStringList{"starred"};
    // Plex ratings are halved and rounded down before the comparison: 9 becomes 4 and passes,
    // while 4 becomes 2 and drops out.
    QTest::newRow("stars halved on a 10 scale") << "plex" << QList<FilterItem>{{FilterType::stars, 4}}
                                                << QStringList{"rated"};
    // Only "Live (2001)" has a year, and 2001 is outside the decade. The other four have none and
    // are kept as 1970.
    QTest::newRow("decade: no year counts as 1970")
        << "subsonic" << QList<FilterItem>{{FilterType::decade, QVariant::fromValue(DecadeRange::of(1970))}}
        << QStringList{"plain", "全角（现场）", "starred", "rated"};
    QTest::newRow("file type upper-cased") << "subsonic" << QList<FilterItem>{{FilterType::fileType, "FLAC"}}
                                           << QStringList{"Live (2001)"};
    // The filters are combined with "and": "starred" is a favorite without a file type, "Live
    // (2001)" is a FLAC that is no favorite, so nothing is left.
    QTest::newRow("every item must pass") << "subsonic"
                                          << QList<FilterItem>{{FilterType::favorite, true}, {FilterType::fileType, "FLAC"}}
                                          << QStringList{};
}

void TestSearchRecommend::filterSongsInMemory()
{
    QFETCH(QString, serverType);
    QFETCH(QList<FilterItem>, filters);
    QFETCH(QStringList, kept);
    QList<SongRow> songs{titled("1", "plain"), titled("2", "Live (2001)"), titled("3", "全角（现场）"),
        titled("4", "starred"), titled("5", "rated")};
    // The indexes follow the list above, and each song gets just the fields its filter cases need.
    // Songs 0 and 2 stay untouched, to show what happens with unset fields.
    songs[1].year = 2001;
    songs[1].suffix = QStringLiteral("flac");
    songs[3].starred = QDateTime::currentDateTime();
    songs[3].rating = 4;
    songs[4].rating = 9;
    songs[4].artists = {QStringLiteral("Joni"), QStringLiteral("Mitchell")};

    // The qualification is required: inside this class the plain name finds the test slot of the
    // same name, which hides the free function.
    QCOMPARE(titlesOf(velorin::filterSongsInMemory(serverType, filters, songs)), kept);
}

void TestSearchRecommend::localSearchCoversEveryServer()
{
    DataFixture fixture;
    // The matching songs are spread over three servers. By date the order would be "Blue",
    // "Blues", "Blue Moon", and ranking by 0, 1 and 5 extra characters agrees with it.
    runTask(saveSongs({titled("1", "Blue Moon", "S1", "2020-01-01T00:00:00"), titled("2", "Blue", "S2", "2023-01-01T00:00:00"),
        titled("3", "Moon River", "S1"), titled("4", "Blues", "S3", "2022-01-01T00:00:00")}));
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("a", "Blue Album")),
        AlbumRow::fromServer(albumOf("b", "Kind of Blue", MusicServerType::subsonic, "S2")),
        AlbumRow::fromServer(albumOf("c", "Red"))}));
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    // The database answers newest first; the search then ranks by relevance.
    QCOMPARE(titlesOf(runTask(searchLocalSongs("Blue"))), (QStringList{"Blue", "Blues", "Blue Moon"}));
    // Finding rows ignores ASCII case, so "blue" finds both "Blue Album" and "Kind of Blue", the
    // latter on another server. The page size of 20 is the function's own default here.
    const auto albums = runTask(searchLocalAlbums("blue"));
    QCOMPARE(albums.total, std::optional<qint64>(2));
    QCOMPARE(albums.pageSize, 20);

    // Outside direct mode the search makes no server call and still returns rows of S2 and S3.
    // Albums are ranked too: "Blue Album" has 6 extra characters, "Kind of Blue" has 8.
    const LibrarySearchResult result = runTask(search(server, "Blue"));
    QVERIFY(server->calls.isEmpty());
    QCOMPARE(titlesOf(result.songs), (QStringList{"Blue", "Blues", "Blue Moon"}));
    QCOMPARE(result.albums.size(), 2);
    QCOMPARE(result.albums.first().title, QStringLiteral("Blue Album"));
}

void TestSearchRecommend::localSearchTakesTheKeywordAsWritten_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("songs");
    QTest::addColumn<QStringList>("albums");
    QTest::addColumn<QStringList>("artists");

    // Wildcards are plain characters; ASCII letters match in either case, other letters only
    // as written, and an accent is part of its letter.
    QTest::newRow("percent and underscore") << "100%_off" << QStringList{"100%_off"} << QStringList{"100%_off live"}
                                            << QStringList{};
    // As a wildcard the underscore would match any title. Both hits have eight characters and so
    // the same score, which leaves them in the database's order, newest first: "100a_off" was
    // created a day after "100%_off".
    QTest::newRow("underscore alone") << "_" << QStringList{"100a_off", "100%_off"} << QStringList{"100%_off live"}
                                      << QStringList{};
    // Only "CAFE" is found. "Café del mar" stays out because é is a letter of its own and not an
    // e.
    QTest::newRow("ASCII case folded") << "cafe" << QStringList{"CAFE"} << QStringList{} << QStringList{};
    QTest::newRow("accented letter as written") << "café" << QStringList{"Café del mar"} << QStringList{}
                                                << QStringList{"Café Tacvba"};
    // Case folding stops at ASCII: É does not match é, so neither the song nor the artist with
    // "Café" is found.
    QTest::newRow("accented capital differs") << "CAFÉ" << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("no accent, no match on accented") << "deja" << QStringList{"Deja vu"} << QStringList{}
                                                     << QStringList{};
    QTest::newRow("CJK") << "晴" << QStringList{"晴天"} << QStringList{"晴天 live"} << QStringList{};
    // The song's title does not contain the keyword. It is found through its artist, "The
    // Percentages", who also turns up in the artist search.
    QTest::newRow("by artist and album") << "percent" << QStringList{"Song by numbers"} << QStringList{}
                                         << QStringList{"The Percentages"};
    QTest::newRow("a control character searches the table") << QString(QChar(1)) << QStringList{} << QStringList{}
                                                             << QStringList{};
}

void TestSearchRecommend::localSearchTakesTheKeywordAsWritten()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, songs);
    QFETCH(QStringList, albums);
    QFETCH(QStringList, artists);
    DataFixture fixture;
    // Several titles are near misses. With % and _ as wildcards, "100%_off" would also find "1000
    // off" and "100a_off", and with accents ignored "deja" would find "Déjà vu" and "DÉJÀ".
    const QStringList titles{"100%_off", "1000 off", "100a_off", "CAFE", "Café del mar", "Déjà vu", "Deja vu", "DÉJÀ",
                             "晴天", "Song by numbers"};
    QList<SongRow> rows;
    for (int i = 0; i < titles.size(); ++i) {
        // newest last, so the database's order is the reverse of the list
        SongRow row = titled(QString::number(i), titles[i], "S1",
                             QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addDays(i).toString(Qt::ISODate));
        if (titles[i] == "Song by numbers")
            row.artists = QStringList{QStringLiteral("The Percentages")};
        rows << row;
    }
    runTask(saveSongs(rows));
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("a", "100%_off live")), AlbumRow::fromServer(albumOf("b", "1000 live")),
                        AlbumRow::fromServer(albumOf("c", "晴天 live"))}));
    Artist tacvba = artistOf("r1", "Café Tacvba");
    Artist percentages = artistOf("r2", "The Percentages");
    runTask(saveArtists({ArtistRow::fromServer(tacvba), ArtistRow::fromServer(percentages)}));

    QCOMPARE(titlesOf(runTask(searchLocalSongs(keyword))), songs);
    QStringList albumTitles;
    for (const AlbumRow& album : runTask(searchLocalAlbums(keyword)).items)
        albumTitles << album.title;
    QCOMPARE(albumTitles, albums);
    QStringList artistNames;
    for (const ArtistRow& artist : runTask(searchLocalArtists(keyword)))
        artistNames << artist.name;
    QCOMPARE(artistNames, artists);
}

void TestSearchRecommend::localSearchRowsCarryTheirLocalColumns()
{
    DataFixture fixture;
    runTask(saveSongs({titled("1", "Blue"), titled("2", "Blue Moon")}));
    // Only song 2 gets a local row. Its id has to be the full row key, since that is what joins it
    // to the song.
    LocalSongRow local;
    local.id = QStringLiteral("subsonic_S1_default_2");
    local.cachedFilePath = QStringLiteral("songs/2.flac");
    local.lyricOffset = 300;
    runTask(saveLocalSongs({local}));

    const QList<SongRow> found = runTask(searchLocalSongs("blue"));
    QCOMPARE(found.size(), 2);
    // The two rows are told apart by title because their order is not fixed: they have the same
    // creation time, and "blue" in lower case scores neither title as a match.
    const SongRow& moon = found[0].title == "Blue Moon" ? found[0] : found[1];
    const SongRow& blue = found[0].title == "Blue Moon" ? found[1] : found[0];
    // The local part is present on both rows, even for the song without a local_song entry, whose
    // fields are then empty. The key and server id must still be the song's own after the join.
    QVERIFY(moon.local && blue.local);
    QCOMPARE(moon.local->cachedFilePath, std::optional<QString>("songs/2.flac"));
    QCOMPARE(moon.local->lyricOffset, std::optional<qint64>(300));
    QCOMPARE(blue.local->cachedFilePath, std::nullopt);
    QCOMPARE(moon.rowKey, QStringLiteral("subsonic_S1_default_2"));
    QCOMPARE(moon.serverId, QStringLiteral("S1"));
}

void TestSearchRecommend::audioStationSearchTakesArtistsOfTheCurrentServer()
{
    DataFixture fixture;
    runTask(saveArtists({ArtistRow::fromServer(artistOf("1", "Mina", MusicServerType::audioStation)),
        ArtistRow::fromServer(artistOf("2", "Minami", MusicServerType::audioStation, "S2"))}));
    // The plain local artist search spans servers and finds both names. The search through an
    // Audio Station service below keeps only the artist of its own server, S1, and drops "Minami"
    // of S2.
    QCOMPARE(runTask(searchLocalArtists("Min")).size(), 2);

    auto server = ScriptedService::make(MusicServerType::audioStation, false);
    const auto result = runTask(search(server, "Min"));
    QCOMPARE(result.artists.size(), 1);
    QCOMPARE(result.artists.first().name, QStringLiteral("Mina"));
}

void TestSearchRecommend::serverSearchStoresWhatCameBack()
{
    DataFixture fixture;
    LogCapture log;
    auto server = ScriptedService::make(MusicServerType::navidrome, true);
    // Song 7 comes first in the reply, yet song 8 leads the result, so server results are ranked
    // by the keyword as well. All returned rows are stored, not only the best match.
    server->onSearch = [](const QString&) {
        return SearchResult{{songOf("7", MusicServerType::navidrome), songOf("8", MusicServerType::navidrome)}, {},
            {artistOf("r", "Song 8 fan", MusicServerType::navidrome)}};
    };

    const auto result = runTask(search(server, "Song 8"));
    QCOMPARE(server->searchOptions.first().searchAll, true);
    QCOMPARE(result.songs.first().id, QStringLiteral("8"));
    QCOMPARE(fixture.count("SELECT count(*) FROM song"), 2);
    QCOMPARE(fixture.count("SELECT count(*) FROM album"), 0);
    QCOMPARE(fixture.count("SELECT count(*) FROM artist"), 1);

    // When the server fails, the error is logged and the search answers from the database. Song 7
    // can be found there only because the previous search stored it.
    server->onSearch = [](const QString&) -> SearchResult { throw ScriptedFailure("down"); };
    QCOMPARE(runTask(search(server, "Song 7")).songs.size(), 1);
    QVERIFY(log.contains("search error: down"));
}

void TestSearchRecommend::completeRecommendationsNeedNoDraw()
{
    DataFixture fixture;
    storeLibrary(40, 200);
    markRecommended(30, "2024-05-01");
    auto server = ScriptedService::make(MusicServerType::subsonic, true);

    // The arguments after the sort set the longest duration, 600 seconds, and the number of songs
    // wanted, 30. Thirty songs are already marked for the day, so the selection is reused and the
    // server is not asked, even in direct mode.
    const auto result = runTask(recommendedSongs(server, SortType::idAsc, 600, 30, "2024-05-01"));

    QVERIFY(server->calls.isEmpty());
    QCOMPARE(result.items.size(), 30);
    QCOMPARE(result.total, std::optional<qint64>(30));
    QCOMPARE(result.pageSize, 30);
    QCOMPARE(result.items.first().rowKey, QStringLiteral("subsonic_S1_default_0"));
    // Ids are sorted as text: 0, 1, 10 to 19, 2, 20 to 29, 3 and so on, which puts 9 last and not
    // 29.
    QCOMPARE(result.items.last().rowKey, QStringLiteral("subsonic_S1_default_9"));

    // The filter narrows the day's selection, so fewer than 30 songs is a valid result: among the
    // songs 0 to 29 the keyword fits 1 and 10 to 19, which makes 11.
    const auto filtered = runTask(recommendedSongs(server, SortType::idAsc, 600, 30, "2024-05-01", false,
        QList<FilterItem>{{FilterType::keyword, "song 1"}}));
    QCOMPARE(filtered.items.size(), 11);
}

void TestSearchRecommend::shortOrForcedRecommendationsAreRedrawn_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("force");
    // Either condition is enough for a new draw: too few marks for the requested number, or the
    // force flag on a complete selection.
    QTest::newRow("12 marked, 30 asked") << 12 << false;
    QTest::newRow("complete but forced") << 30 << true;
}

void TestSearchRecommend::shortOrForcedRecommendationsAreRedrawn()
{
    QFETCH(int, marked);
    QFETCH(bool, force);
    DataFixture fixture;
    storeLibrary(200, 200);
    storeLibrary(50, 900, 1000);   // over the limit: never drawn from the database
    markRecommended(marked, "2024-05-01");
    // The server is not in direct mode: the draw is a random database page.
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    const auto result = runTask(recommendedSongs(server, SortType::random, 600, 30, "2024-05-01", force));

    QVERIFY(server->calls.isEmpty());
    QCOMPARE(result.items.size(), 30);
    // Exactly 30 marks must remain for the day. If the draw left the old marks in place, the count
    // would exceed 30 as soon as one old song was not drawn again.
    QCOMPARE(fixture.count("SELECT count(*) FROM local_song WHERE recommend_date = '2024-05-01'"), 30);
    QCOMPARE(fixture.count("SELECT count(*) FROM song a JOIN local_song b ON a._id = b._id"
                           " WHERE b.recommend_date IS NOT NULL AND a.duration > 600"), 0);
    QStringList before, after;
    for (int i = 0; i < marked; ++i)
        before << QStringLiteral("subsonic_S1_default_%1").arg(i);
    for (const SongRow& s : result.items)
        after << s.rowKey;
    // Both lists are sorted so that the comparison looks at the sets and not at the order. It
    // matters for the forced case, as with 12 marks the lists already differ in length.
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    QVERIFY(after != before);   // 30 of 200 drawn anew: the same set back is all but impossible
}

void TestSearchRecommend::recommendationsTooFewForTheLimitAreEmpty()
{
    DataFixture fixture;
    // Only 20 songs are short enough, while 30 are wanted. The result is then empty instead of a
    // partial list, with a total of 0, though the page size still reports the 30 asked for.
    storeLibrary(20, 200);
    storeLibrary(20, 900, 100);
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    const auto result = runTask(recommendedSongs(server, SortType::idAsc, 600, 30, "2024-05-02"));
    QVERIFY(result.items.isEmpty());
    QCOMPARE(result.total, std::optional<qint64>(0));
    QCOMPARE(result.pageSize, 30);
}

void TestSearchRecommend::aDrawKeepsWhatOtherStepsSaveMeanwhile()
{
    DataFixture fixture;
    storeLibrary(40, 200);
    auto server = ScriptedService::make(MusicServerType::subsonic, false);
    // A lyric search finishing while the day's songs are drawn (the home page draws them as the
    // library arrives): each song's lyric is saved one after another while the draw runs.
    auto saveLyrics = []() -> QCoro::Task<> {
        // The loop covers all 40 songs and the draw picks 30 of them, so 30 local_song rows are
        // written from both sides.
        for (int i = 0; i < 40; ++i)
            co_await saveLyricOf(QStringLiteral("subsonic_S1_default_%1").arg(i), QStringLiteral("[00:01.00]line %1").arg(i));
    };
    // The captures live in the lambda object and not in the coroutine, so the lambda is kept in a
    // named variable that outlives the run. Calling a temporary and awaiting it later would leave
    // dangling references.
    auto both = [&]() -> QCoro::Task<> {
        // QCoro tasks start running when they are created. Creating both before the first co_await
        // lets their database steps interleave; awaiting the draw at once would finish it before
        // any lyric was saved.
        QCoro::Task<PagedResult<SongRow>> draw = recommendedSongs(server, SortType::random, 600, 30, "2024-05-03", true);
        QCoro::Task<> saves = saveLyrics();
        co_await std::move(draw);
        co_await std::move(saves);
    };
    runTask(both());

    // Both results have to survive in the same table: 30 marks and 40 lyrics. A draw that wrote
    // back whole rows read earlier would erase lyrics saved in between.
    QCOMPARE(fixture.count("SELECT count(*) FROM local_song WHERE recommend_date = '2024-05-03'"), 30);
    QCOMPARE(fixture.count("SELECT count(*) FROM local_song WHERE saved_lyrics LIKE '[00:01.00]line %'"), 40);
}

// No test here needs a GUI application, so the variant with only a core application and its event
// loop is enough.
QTEST_GUILESS_MAIN(TestSearchRecommend)
#include "tst_search_recommend.moc"
