/*
 * Drives the Subsonic client against a scripted fake server and checks both sides of the talk:
 * which endpoints and parameters the client sends, and what it makes of the answers. A test
 * scripts a payload per endpoint, runs a client call to its end, then compares the result and the
 * fake's recorded requests. Scripting has to come before the call, since the recorded requests are
 * read back afterwards in the order they arrived. The fake, the client and the server record are
 * shared through the fixture, which is opened before each test function or data row and closed
 * after it. Functions ending in _data supply the rows for the test of the same name.
 */
#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"
#include "server/subsonic/missing_method.h"
#include "settings/secret_box.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"
#include "support/temp_app_folder.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// addColumn and QFETCH carry their values through Qt's meta-type system, so an enum used as a
// column type has to be known there. The macro has to stand outside every namespace and take the
// fully qualified name, which is why both lines come before the anonymous namespace.
Q_DECLARE_METATYPE(velorin::Sort)
Q_DECLARE_METATYPE(velorin::test::FakeSubsonicServer::Lacking)

namespace {

// Builds sibling elements numbered from 1, without a root: songs(2) gives id s1 "Song 1" and id s2
// "Song 2". The caller supplies the enclosing element. Playlists pass "entry", the name their
// songs go by, and get the same attributes.
QByteArray songs(int count, const QByteArray& element = "song")
{
    QByteArray xml;
    for (int i = 1; i <= count; ++i)
        xml += "<" + element + " id=\"s" + QByteArray::number(i) + "\" title=\"Song " + QByteArray::number(i)
            + "\" isDir=\"false\"/>";
    return xml;
}

// What the schema requires of every album and playlist besides its id and name.
const QByteArray kAlbumCounts = " songCount=\"1\" duration=\"60\" created=\"2024-01-01T00:00:00\"";
// Starts with a space so that it can be appended directly after the closing quote of a name
// attribute. The song count of 3 agrees with the three entries that the playlist tests put inside
// the element.
const QByteArray kPlaylistCounts = " songCount=\"3\" duration=\"180\" created=\"2024-01-01T00:00:00\" changed=\"2024-01-01T00:00:00\"";

// Keeps order and repeats, so comparing the result with a list checks the exact sequence of calls
// and also notices an extra one.
QStringList endpointsOf(const QList<RecordedRequest>& requests)
{
    QStringList names;
    // Drops the six characters of "/rest/": "/rest/getAlbum" becomes "getAlbum".
    for (const RecordedRequest& request : requests)
        names.append(request.path.mid(6));
    return names;
}

} // namespace

// QObject has to be the first base, because moc expects it there. The fixture is inherited
// privately and supplies fake, client and fixture as if they were members of the test. Qt Test
// finds the test functions through the private slots, so a function placed outside that section
// would not be run.
class TestSubsonicService : public QObject, SubsonicFakeFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row. The tests count
    // requests from zero and depend on that.
    void init() { openFakeClient(); }

    // Runs after a failed test too. A problem that the fixture reports fails the test that has
    // just run, even if its own checks passed.
    void cleanup()
    {
        const QStringList problems = closeFakeClient();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void songsWithoutFilterSearchEverySong()
    {
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + songs(2) + "</searchResult3>");
        SongQuery query;
        // Page numbers start at 1, so page 3 of 50 skips (3 - 1) * 50 = 100 songs, which is the
        // songOffset expected below. The two zero counts keep artists and albums out of the
        // answer.
        query.pageSize = 50;
        query.page = 3;
        const auto page = runTask(client->getSongs(query));
        // value(0) gives a default-constructed request when nothing was recorded. The comparisons
        // that follow then fail in an orderly way, where an index into an empty list would abort
        // the run.
        const RecordedRequest request = fake->requests(QStringLiteral("search3")).value(0);
        // The raw query is compared, so the order of the parameters counts as well as their
        // values. The check ends at the user name; the rest of the login parameters is left open.
        QVERIFY(request.rawQuery.startsWith(
            "query=&artistCount=0&albumCount=0&songCount=50&artistOffset=0&albumOffset=0&songOffset=100&u=ann&"));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[1].id, QStringLiteral("s2"));
        // The search answer does not say how many songs exist, so the total stays unset rather
        // than being guessed from the two songs received. Page and page size are those of the
        // query.
        QVERIFY(!page.total);
        QCOMPARE(page.page, 3);
        QCOMPARE(page.pageSize, 50);
    }

    // Each row sets several filters at once and names the endpoints that may be asked, in order.
    // Together the rows fix the ranking: genre, album, random, favourite, then artist, and plain
    // search last.
    void songFiltersTakeTheirEndpointByPrecedence_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("endpoints");
        QTest::newRow("genre over album") << QStringList{"genre", "album", "random", "search"}
                                          << QStringList{"getSongsByGenre"};
        QTest::newRow("album over random") << QStringList{"album", "random", "favourite", "search"}
                                           << QStringList{"getAlbum"};
        QTest::newRow("random over favourite") << QStringList{"random", "favourite", "search"}
                                               << QStringList{"getRandomSongs"};
        QTest::newRow("favourite over search") << QStringList{"favourite", "search", "artist"}
                                               << QStringList{"getStarred"};
        QTest::newRow("search without artist") << QStringList{"search"} << QStringList{"search3"};
        // Top songs are asked by the artist's name while the query holds an id, so getArtist has
        // to come before getTopSongs. The search text plays no part once an artist is given.
        QTest::newRow("artist with search reads top songs")
            << QStringList{"search", "artist"} << QStringList{"getArtist", "getArtistInfo2", "getTopSongs"};
        // An explicit false is different from an unset favourite in the query, yet it must not
        // lead to getStarred. It reads the same list as a query without that filter.
        QTest::newRow("favourite false is no filter") << QStringList{"unfavourite"} << QStringList{"search3"};
    }

    void songFiltersTakeTheirEndpointByPrecedence()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, endpoints);
        // Every endpoint that a row could lead to gets a usable one-song answer. A wrong choice
        // therefore shows up in the list of endpoints and not as some unrelated empty result.
        fake->answer(QStringLiteral("getSongsByGenre"), "<songsByGenre>" + songs(1) + "</songsByGenre>");
        fake->answer(QStringLiteral("getAlbum"), "<album id=\"al1\" name=\"A\"" + kAlbumCounts + ">" + songs(1) + "</album>");
        fake->answer(QStringLiteral("getRandomSongs"), "<randomSongs>" + songs(1) + "</randomSongs>");
        fake->answer(QStringLiteral("getStarred"), "<starred>" + songs(1) + "</starred>");
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + songs(1) + "</searchResult3>");
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Zoë\" albumCount=\"0\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        fake->answer(QStringLiteral("getTopSongs"), "<topSongs>" + songs(1) + "</topSongs>");

        SongQuery query;
        query.pageSize = 20;
        // The row's words are turned into query fields one by one. "favourite" and "unfavourite"
        // write the same field, with true and false.
        if (filters.contains("genre"))
            query.genre = QStringLiteral("Jazz");
        if (filters.contains("album"))
            query.albumId = QStringLiteral("al1");
        if (filters.contains("random"))
            query.random = true;
        if (filters.contains("favourite"))
            query.favourite = true;
        if (filters.contains("unfavourite"))
            query.favourite = false;
        if (filters.contains("search"))
            query.searchText = QStringLiteral("zo");
        if (filters.contains("artist"))
            query.artistId = QStringLiteral("ar1");
        const auto page = runTask(client->getSongs(query));
        // The whole record is compared, so a request made in addition to the right ones fails the
        // row too.
        QCOMPARE(endpointsOf(fake->requests()), endpoints);
        QCOMPARE(page.items.size(), 1);
    }

    void randomSongsAskAtMost500()
    {
        fake->answer(QStringLiteral("getRandomSongs"), "<randomSongs>" + songs(3) + "</randomSongs>");
        SongQuery query;
        // The page size of 800 is above what one request may ask, so 500 is sent. The page reports
        // the 500 really asked for, which keeps a caller from reckoning with 800.
        query.pageSize = 800;
        query.random = true;
        const auto page = runTask(client->getSongs(query));
        QCOMPARE(fake->requests(QStringLiteral("getRandomSongs")).value(0).query("size"), QStringLiteral("500"));
        QCOMPARE(page.pageSize, 500);
        // For random songs the total is the number received, here 3, and is not left unset as it
        // is for a search.
        QCOMPARE(page.total, std::optional<qint64>(3));
    }

    void topSongsCountFollowsTheLogin_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("pageSize");
        // a server answers at most "count" songs: a token login asks for a page's worth in one piece
        QTest::newRow("token") << false << 1 << "5000" << 0;
        // With the password form the count grows with the page: 10000 covers two pages of 5000,
        // and 5000 is reported as the page size. In the token row a page size of 0 marks a list
        // that came in one piece.
        QTest::newRow("legacy page 2") << true << 2 << "10000" << 5000;
    }

    void topSongsCountFollowsTheLogin()
    {
        QFETCH(bool, legacy);
        QFETCH(int, page);
        QFETCH(QString, count);
        QFETCH(int, pageSize);
        // The login form has to be set before the call, as the count is worked out when the
        // request is made.
        fixture->credentials().legacyAuth = legacy;
        // The name tests both directions of escaping. The XML entity must be read as a plain "&",
        // and that "&" must be encoded again in the query string, where it would otherwise end the
        // artist parameter after "AC/DC ".
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"AC/DC &amp; Co\" albumCount=\"0\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2><biography>b</biography></artistInfo2>");
        fake->answer(QStringLiteral("getTopSongs"), "<topSongs>" + songs(2) + "</topSongs>");
        SongQuery query;
        query.artistId = QStringLiteral("ar1");
        query.page = page;
        const auto result = runTask(client->getSongs(query));
        const RecordedRequest request = fake->requests(QStringLiteral("getTopSongs")).value(0);
        QCOMPARE(request.query("artist"), QStringLiteral("AC/DC & Co"));
        QCOMPARE(request.query("count"), count);
        QCOMPARE(result.pageSize, pageSize);
        QCOMPARE(result.page, page);
        QCOMPARE(result.items.size(), 2);
    }

    void topSongsOfAnUnknownArtistAreEmpty()
    {
        // An empty payload is a successful envelope with no artist in it. Without a name there is
        // nothing to ask top songs for, so the call ends with an empty page and getTopSongs is not
        // sent.
        fake->answer(QStringLiteral("getArtist"), QByteArray());
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        SongQuery query;
        query.artistId = QStringLiteral("ar9");
        const auto result = runTask(client->getSongs(query));
        QVERIFY(result.items.isEmpty());
        QCOMPARE(result.pageSize, 0);
        QCOMPARE(fake->requests(QStringLiteral("getTopSongs")).size(), 0);
    }

    // The recorded server type picks the endpoint. An empty type in the last row means that no
    // server info has been stored yet, which counts as the general case.
    void artistsComeFromTheIndexOfTheServerKind_data()
    {
        QTest::addColumn<QString>("serverType");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("musicTag") << "musicTag" << "getIndexes";
        QTest::newRow("other") << "subsonic" << "getArtists";
        QTest::newRow("no info") << "" << "getArtists";
    }

    void artistsComeFromTheIndexOfTheServerKind()
    {
        QFETCH(QString, serverType);
        QFETCH(QString, endpoint);
        if (!serverType.isEmpty()) {
            MusicServerInfo info;
            info.type = serverType;
            // Stored on the server record before the call, because the client looks at the type
            // there when it chooses between the two endpoints.
            fixture->server->info = info;
        }
        // The index form of getIndexes; getArtists nests the same names (its shortcut-free form).
        const bool indexes = endpoint == QLatin1String("getIndexes");
        // Only the getArtists form carries an album count here, so the same three artists must be
        // readable with and without that attribute.
        const QByteArray albumCount = indexes ? "" : " albumCount=\"1\"";
        // The shortcut has an id and a name like an artist but must not be listed. The two index
        // groups are flattened in order: Abba and Air from A, then Zoë from Z, which makes three
        // items with Zoë at place 2.
        const QByteArray index = QByteArray(indexes ? "<shortcut id=\"9\" name=\"skipped\"/>" : "")
            + "<index name=\"A\"><artist id=\"1\" name=\"Abba\"" + albumCount + "/><artist id=\"2\" name=\"Air\""
            + albumCount + "/></index><index name=\"Z\"><artist id=\"3\" name=\"Zoë\"" + albumCount + "/></index>";
        fake->answer(endpoint, endpoint == QLatin1String("getIndexes")
                                   ? "<indexes lastModified=\"0\" ignoredArticles=\"The\">" + index + "</indexes>"
                                   : "<artists ignoredArticles=\"The\">" + index + "</artists>");
        ArtistQuery query;
        query.page = 3;
        const auto page = runTask(client->getArtists(query));
        QCOMPARE(endpointsOf(fake->requests()), QStringList{endpoint});
        QCOMPARE(page.items.size(), 3);
        QCOMPARE(page.items[2].name, QStringLiteral("Zoë"));
        // Neither endpoint is paged: the full list comes back although page 3 was asked. The page
        // number is handed back as given, and a page size of 0 tells that no paging took place.
        QCOMPARE(page.page, 3);
        QCOMPARE(page.pageSize, 0);
        QVERIFY(!page.total);
    }

    // A removal names an entry by its zero-based place in the server's list, so each song has to
    // carry that place as text. The songs' own ids would not do, since a playlist can hold the
    // same song twice.
    void playlistSongsArePositionedFromZero()
    {
        fake->answer(QStringLiteral("getPlaylist"), "<playlist id=\"p1\" name=\"Mix\"" + kPlaylistCounts + ">" + songs(3, "entry") + "</playlist>");
        // Page 4 of 10 is asked, but getPlaylist answers the whole list. The result is therefore
        // described as page 1 with a size of 3, the number of entries received.
        const auto page = runTask(client->getPlaylistSongs(QStringLiteral("p1"), 4, 10, {}));
        QCOMPARE(page.items.size(), 3);
        QCOMPARE(page.items[0].removeId, std::optional<QString>("0"));
        QCOMPARE(page.items[1].removeId, std::optional<QString>("1"));
        QCOMPARE(page.items[2].removeId, std::optional<QString>("2"));
        QCOMPARE(page.total, std::optional<qint64>(3));
        QCOMPARE(page.pageSize, 3);
        QCOMPARE(page.page, 1);
    }

    // An entry that cannot be read still holds its place: the entries after it keep the place in
    // the server's list that their removal names, and the page says one was left out.
    void unreadableEntriesKeepTheirPlaces()
    {
        // The reply breaks the schema on purpose, and the reason is given to the fake in advance
        // so that the breach is expected.
        fake->allowOffSchema(QStringLiteral("an entry whose duration is no number"));
        const QByteArray entries = "<entry id=\"s1\" title=\"One\" isDir=\"false\"/>"
                                   "<entry id=\"s2\" title=\"Two\" isDir=\"false\" duration=\"NaN-x\"/>"
                                   "<entry id=\"s3\" title=\"Three\" isDir=\"false\"/>";
        fake->answer(QStringLiteral("getPlaylist"), "<playlist id=\"p1\" name=\"Mix\"" + kPlaylistCounts + ">" + entries + "</playlist>");
        const auto page = runTask(client->getPlaylistSongs(QStringLiteral("p1"), 1, 0, {}));
        // Three entries arrive and two are kept. "Three" moves to index 1 of the items but keeps
        // removeId "2"; numbering after the drop would give "1", and a removal would then hit
        // "Two" on the server.
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[1].id, QStringLiteral("s3"));
        QCOMPARE(page.items[1].removeId, std::optional<QString>("2"));
        QCOMPARE(page.unreadable, qint64(1));
        QCOMPARE(page.unreadableIds, QStringList{QStringLiteral("s2")});
    }

    // A playlist read with its entries serves the read of its songs right after it, as a
    // playlist's sync and a playlist page ask for both: one getPlaylist. Taken once; a read of
    // another playlist, one more than ten seconds later, or one after an edit asks the server.
    void aPlaylistAndItsSongsRightAfterAreOneRequest()
    {
        // The ten-second limit is tested with a clock moved by hand, so no real waiting is needed.
        // The client that init opened does not use this clock, so it is closed and opened again
        // with it.
        ManualClock clock;
        closeFakeClient();
        openFakeClient(clock);
        fake->answer(QStringLiteral("getPlaylist"), "<playlist id=\"p1\" name=\"Mix\"" + kPlaylistCounts + ">" + songs(3, "entry") + "</playlist>");
        fake->answer(QStringLiteral("updatePlaylist"), QByteArray());
        // Counts the requests since the client was reopened, so the numbers below add up from one
        // step to the next.
        const auto asked = [&] { return fake->requests(QStringLiteral("getPlaylist")).size(); };
        // The fake gives the same playlist for any id, which is why asking for "p2" later also
        // yields three songs.
        const auto songsOfMix = [&](const char* id = "p1") {
            return runTask(client->getPlaylistSongs(QString::fromLatin1(id), 1, 1, {})).items.size();
        };
        // This read is request 1 and its entries are kept. The first read of the songs uses them
        // up and leaves the count at 1; the second finds nothing kept and makes it 2.
        QCOMPARE(runTask(client->getPlaylist(QStringLiteral("p1")))->name, QStringLiteral("Mix"));
        QCOMPARE(songsOfMix(), 3);
        QCOMPARE(asked(), 1);
        QCOMPARE(songsOfMix(), 3);
        QCOMPARE(asked(), 2);

        // Request 3 keeps the entries of p1. Reading p2 must not be served from them, so it
        // becomes request 4.
        runTask(client->getPlaylist(QStringLiteral("p1")));
        QCOMPARE(songsOfMix("p2"), 3);
        QCOMPARE(asked(), 4);
        // Request 5 keeps the entries again, but 10001 ms is one millisecond past the limit, so
        // the songs are fetched as request 6.
        runTask(client->getPlaylist(QStringLiteral("p1")));
        clock.advanceMs(10001);
        songsOfMix();
        QCOMPARE(asked(), 6);
        // Request 7 is followed by an edit of the same playlist. Entries kept from before the edit
        // may no longer match the server, so the songs are read anew as request 8.
        runTask(client->getPlaylist(QStringLiteral("p1")));
        QVERIFY(runTask(client->updatePlaylist(QStringLiteral("p1"), PlaylistUpdate{QStringLiteral("Mix 2"), {}, {}})));
        songsOfMix();
        QCOMPARE(asked(), 8);
    }

    void answersWithoutPayloadAreEmpty()
    {
        // Real servers leave empty lists out, and some answer a differently named element.
        fake->answer(QStringLiteral("getPlaylists"), QByteArray());
        // The element is a directory, not a song. Its id matches the one asked for, but it must
        // not be taken for the song, and the result is an empty optional and no error.
        fake->answer(QStringLiteral("getSong"), "<directory id=\"s1\" name=\"s1\"/>");
        fake->answer(QStringLiteral("getGenres"), QByteArray());
        // The artist is found here and only the info is empty, which still gives no artist info at
        // all. A server without the getArtistInfo2 method is treated differently: there the artist
        // comes back without a biography.
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Found\" albumCount=\"0\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), QByteArray());
        fake->answer(QStringLiteral("getLyrics"), QByteArray());
        QVERIFY(runTask(client->getPlaylists()).items.isEmpty());
        QVERIFY(!runTask(client->getSong(QStringLiteral("s1"))));
        QVERIFY(runTask(client->getGenres()).isEmpty());
        QVERIFY(!runTask(client->getArtistInfo(QStringLiteral("ar1"))));
        QVERIFY(runTask(client->getLyrics(LyricsQuery{})).isEmpty());
    }

    void songsCarryTheCoverArtAndLocalTimes()
    {
        // The two times differ in form: created has no zone and starred ends in Z. The accented
        // title checks that the reply is decoded as UTF-8.
        fake->answer(QStringLiteral("getSong"),
                     R"(<song id="s1" title="Été" isDir="false" coverArt="al-7" created="2024-05-01T10:00:00" starred="2024-05-02T08:00:00Z"/>)");
        const auto song = runTask(client->getSong(QStringLiteral("s1")));
        QVERIFY(song);
        QCOMPARE(song->title, QStringLiteral("Été"));
        QCOMPARE(song->coverArtId, std::optional<QString>("al-7"));
        // A time without a zone is read as local time. The expected value is built as local time
        // too, so the comparison holds in whatever zone the test runs.
        QCOMPARE(song->createTime, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        // The Z makes this a fixed instant. Both sides are compared in UTC, so it does not matter
        // in which zone the client keeps it.
        QCOMPARE(song->starred->toUTC(), QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC));
    }

    void artistInfoJoinsArtistAndBiography()
    {
        // The biography is text: its markup comes escaped, as the schema has it.
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Abba\" albumCount=\"2\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"),
                     "<artistInfo2><biography>Four &lt;b&gt;Swedes&lt;/b&gt;</biography><musicBrainzId>x</musicBrainzId>"
                     "<similarArtist id=\"ar2\" name=\"Roxette\" albumCount=\"1\"/></artistInfo2>");
        // One call reads both endpoints: the name is taken from getArtist, the biography and
        // similar artists from getArtistInfo2. The entities are decoded once, so the markup ends
        // up as literal text in the biography.
        const auto artist = runTask(client->getArtistInfo(QStringLiteral("ar1")));
        QVERIFY(artist);
        QCOMPARE(artist->name, QStringLiteral("Abba"));
        QCOMPARE(artist->biography, std::optional<QString>("Four <b>Swedes</b>"));
        QCOMPARE(artist->similarArtists->size(), size_t(1));
        QCOMPARE(artist->similarArtists->at(0).name, QStringLiteral("Roxette"));
    }

    void albumsFollowGenreArtistAndSort()
    {
        // Albums by genre give an empty page without asking the server. The check for zero
        // requests has to come first in this test, as the later parts add to the same record.
        AlbumQuery byGenre;
        byGenre.pageSize = 10;
        byGenre.genre = QStringLiteral("Jazz");
        const auto empty = runTask(client->getAlbums(byGenre));
        QVERIFY(empty.items.isEmpty());
        QCOMPARE(fake->requests().size(), 0);

        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"A\" albumCount=\"2\"><album id=\"1\" name=\"x\"" + kAlbumCounts
                         + "/><album id=\"2\" name=\"y\"" + kAlbumCounts + "/></artist>");
        AlbumQuery byArtist;
        // Page 4 with one album per page is asked, but the albums come with the artist in one
        // piece. All of them are returned, described as page 1 with a size of 2.
        byArtist.pageSize = 1;
        byArtist.page = 4;
        byArtist.artistId = QStringLiteral("ar1");
        const auto all = runTask(client->getAlbums(byArtist));
        QCOMPARE(all.items.size(), 2);
        QCOMPARE(all.page, 1);
        QCOMPARE(all.pageSize, 2);

        fake->answer(QStringLiteral("getAlbumList2"), "<albumList2><album id=\"1\" name=\"x\"" + kAlbumCounts + "/><album id=\"2\" name=\"y\"" + kAlbumCounts
                         + "/></albumList2>");
        // The first sort option alone picks the list type, so the second one, recentAdd, must
        // leave no trace. Title order asks the same type in both directions. Page 2 of 30 gives
        // offset (2 - 1) * 30 = 30.
        for (const bool descending : {false, true}) {
            AlbumQuery sorted;
            sorted.pageSize = 30;
            sorted.page = 2;
            sorted.sortOptions = {SortOption{Sort::title, descending}, SortOption{Sort::recentAdd, true}};
            const auto page = runTask(client->getAlbums(sorted));
            QCOMPARE(page.items.size(), 2);
            QVERIFY(!page.total);
        }
        const auto lists = fake->requests(QStringLiteral("getAlbumList2"));
        QCOMPARE(lists.size(), 2);
        for (const RecordedRequest& request : lists) {
            QCOMPARE(request.query("type"), QStringLiteral("alphabeticalByName"));
            QCOMPARE(request.query("offset"), QStringLiteral("30"));
        }
        // With no sort option at all the newest albums are asked. last() is needed because the two
        // sorted requests are still in the record.
        runTask(client->getAlbums(AlbumQuery{}));
        QCOMPARE(fake->requests(QStringLiteral("getAlbumList2")).last().query("type"), QStringLiteral("newest"));
    }

    // Every album sort asks a list type of the published API; the fake refuses any other.
    void albumSortsAskPublishedListTypes_data()
    {
        QTest::addColumn<Sort>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("query");
        QTest::newRow("recently added") << Sort::recentAdd << true << "type=newest&size=10&offset=0";
        QTest::newRow("title") << Sort::title << false << "type=alphabeticalByName&size=10&offset=0";
        QTest::newRow("album") << Sort::album << false << "type=alphabeticalByName&size=10&offset=0";
        // Star time and id are not tied to a list type of their own and fall back to the order by
        // title, whichever direction is asked.
        QTest::newRow("star time") << Sort::starTime << true << "type=alphabeticalByName&size=10&offset=0";
        QTest::newRow("id") << Sort::id << false << "type=alphabeticalByName&size=10&offset=0";
        QTest::newRow("artist") << Sort::artist << false << "type=alphabeticalByArtist&size=10&offset=0";
        QTest::newRow("rating") << Sort::rating << true << "type=highest&size=10&offset=0";
        QTest::newRow("often played") << Sort::oftenPlay << true << "type=frequent&size=10&offset=0";
        QTest::newRow("recently played") << Sort::recentPlay << true << "type=recent&size=10&offset=0";
        QTest::newRow("random") << Sort::random << false << "type=random&size=10&offset=0";
        // The direction of a year sort lies in the order of the bounds: from 9999 down to 0 gives
        // the newest first, from 0 up to 9999 the oldest first. The bounds are wide enough to
        // leave out no real year.
        QTest::newRow("year, newest first")
            << Sort::productionYear << true << "type=byYear&size=10&offset=0&fromYear=9999&toYear=0";
        QTest::newRow("year, oldest first")
            << Sort::productionYear << false << "type=byYear&size=10&offset=0&fromYear=0&toYear=9999";
    }
    void albumSortsAskPublishedListTypes()
    {
        QFETCH(Sort, sort);
        QFETCH(bool, descending);
        QFETCH(QString, query);
        fake->setStrict(true);
        fake->answer(QStringLiteral("getAlbumList2"), "<albumList2><album id=\"1\" name=\"x\"" + kAlbumCounts + "/></albumList2>");
        AlbumQuery albums;
        albums.pageSize = 10;
        albums.sortOptions = {SortOption{sort, descending}};
        QCOMPARE(runTask(client->getAlbums(albums)).items.size(), 1);
        const RecordedRequest request = fake->requests(QStringLiteral("getAlbumList2")).value(0);
        // Ending the expected text with the user parameter fixes where the list parameters stop.
        // Without it, "toYear=0" would also match a longer number, and an added parameter would go
        // unnoticed.
        QVERIFY2(request.rawQuery.startsWith((query + "&u=ann&").toLatin1()), request.rawQuery.constData());
    }

    // A server without the "highest" list (error 0) still lists its albums, by title.
    void refusedListTypeFallsBackToTitles()
    {
        // This is the standing answer. The queued refusal below is used up by the first request,
        // so the second one gets this list.
        fake->answer(QStringLiteral("getAlbumList2"), "<albumList2><album id=\"1\" name=\"x\"" + kAlbumCounts + "/></albumList2>");
        fake->http().enqueue(QByteArray("GET"), QStringLiteral("/rest/getAlbumList2"),
                             FakeReply::xml("<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
                                            "version=\"1.15.0\"><error code=\"0\" message=\"Unknown search type\"/>"
                                            "</subsonic-response>"));
        AlbumQuery albums;
        albums.pageSize = 10;
        // Rating asks for the "highest" list, the type that the queued reply turns down. The
        // caller still receives one album and no error, while the record shows both attempts in
        // order.
        albums.sortOptions = {SortOption{Sort::rating, true}};
        QCOMPARE(runTask(client->getAlbums(albums)).items.size(), 1);
        const auto lists = fake->requests(QStringLiteral("getAlbumList2"));
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists[0].query("type"), QStringLiteral("highest"));
        QCOMPARE(lists[1].query("type"), QStringLiteral("alphabeticalByName"));

        // Any other failure reaches the caller.
        fake->fail(QStringLiteral("getAlbumList2"), 50, QStringLiteral("not allowed"));
        // Code 50 concerns permission and not the list type, so asking again by title would hide
        // the real cause. It must come out as an error.
        QVERIFY(errorOf([&] { runTask(client->getAlbums(albums)); }));
    }

    // Methods that not every server has: without them the page shows what the others gave.
    void missingOptionalMethodsGiveEmptyParts_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<FakeSubsonicServer::Lacking>("how");
        using L = FakeSubsonicServer::Lacking;
        // Four methods in three ways of being absent give twelve rows: a plain HTTP status, and
        // two kinds of error envelope sent with a successful HTTP reply.
        for (const char* method : {"getArtistInfo2", "getTopSongs", "getSimilarSongs", "getLyrics"}) {
            QTest::addRow("%s, HTTP 404", method) << QString::fromLatin1(method) << L::http404;
            QTest::addRow("%s, error 0", method) << QString::fromLatin1(method) << L::errorEnvelope;
            QTest::addRow("%s, error 70", method) << QString::fromLatin1(method) << L::notFoundEnvelope;
        }
    }
    // Scripts good answers for all the methods, then takes one away. That shows that the loss of
    // one part leaves the others whole.
    void missingOptionalMethodsGiveEmptyParts()
    {
        QFETCH(QString, method);
        QFETCH(FakeSubsonicServer::Lacking, how);
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Zoë\" albumCount=\"0\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2><biography>b</biography></artistInfo2>");
        fake->answer(QStringLiteral("getTopSongs"), "<topSongs>" + songs(2) + "</topSongs>");
        fake->answer(QStringLiteral("getSimilarSongs"), "<similarSongs>" + songs(2) + "</similarSongs>");
        fake->answer(QStringLiteral("getLyrics"), "<lyrics artist=\"Zoë\" title=\"x\">la la</lyrics>");
        fake->lack(method, how);

        // Every song change asks again; a server that said it lacks the method hears of it once
        // a session.
        for (int start = 0; start < 2; ++start) {
            // A new client on the same server record stands for a new session. What the old one
            // learned is gone, so the absent method is tried once more.
            if (start > 0)
                client = std::make_unique<SubsonicService>(*fixture->server, fixture->httpClient());
            for (int change = 0; change < 3; ++change) {
                const auto artist = runTask(client->getArtistInfo(QStringLiteral("ar1")));
                QVERIFY(artist);
                QCOMPARE(artist->name, QStringLiteral("Zoë"));
                // Without getArtistInfo2 the artist is still there by name, and just the biography
                // is absent.
                QCOMPARE(artist->biography.has_value(), method != QLatin1String("getArtistInfo2"));
                SongQuery top;
                top.artistId = QStringLiteral("ar1");
                // Reading top songs also asks getArtistInfo2, so in the rows for that method two
                // different calls could send it. The single request per session therefore has to
                // hold across calls and not just within one.
                QCOMPARE(runTask(client->getSongs(top)).items.size(), method == QLatin1String("getTopSongs") ? 0 : 2);
                QCOMPARE(runTask(client->getSimilarSongs(QStringLiteral("s1"))).size(),
                         method == QLatin1String("getSimilarSongs") ? 0 : 2);
                QCOMPARE(runTask(client->getLyrics(LyricsQuery{})).size(), method == QLatin1String("getLyrics") ? 0 : 1);
            }
            // Three rounds in the first session may leave one request for the absent method, and
            // three more in the second session bring the total to 2.
            QCOMPARE(fake->requests(method).size(), start + 1);
        }
    }

    // A failure that is not about the method stays a failure.
    void otherFailuresOfOptionalMethodsReachTheCaller()
    {
        // Error 70 alone does not mean that the method is absent. Here it speaks of the song, so
        // it must come out as a failure under the code SU_70, even though the method is an
        // optional one.
        fake->fail(QStringLiteral("getSimilarSongs"), 70, QStringLiteral("Song not found"));
        const auto notFound = errorOf([&] { runTask(client->getSimilarSongs(QStringLiteral("s9"))); });
        QVERIFY(notFound);
        QCOMPARE(notFound->code, QStringLiteral("SU_70"));
        // The message names the method, but code 50 is a refusal for this user. Mention of the
        // method's name must not be enough to turn the failure into an empty result.
        fake->fail(QStringLiteral("getLyrics"), 50, QStringLiteral("getLyrics is not allowed for this user"));
        QVERIFY(errorOf([&] { runTask(client->getLyrics(LyricsQuery{})); }));
    }

    // Lines are counted per pair of server and method. The second call for srv-a repeats the first
    // and must stay silent; another server or another method gets its own line. The capture has to
    // exist before the first call to see it.
    void missingMethodIsLoggedOncePerServer()
    {
        LogCapture logs;
        noteMissingMethod(QStringLiteral("srv-a"), QStringLiteral("getTopSongs"));
        noteMissingMethod(QStringLiteral("srv-a"), QStringLiteral("getTopSongs"));
        noteMissingMethod(QStringLiteral("srv-b"), QStringLiteral("getTopSongs"));
        noteMissingMethod(QStringLiteral("srv-a"), QStringLiteral("getLyrics"));
        QCOMPARE(logs.count(QStringLiteral("srv-a has no getTopSongs"), true), 1);
        QCOMPARE(logs.count(QStringLiteral("srv-b has no getTopSongs"), true), 1);
        QCOMPARE(logs.count(QStringLiteral("srv-a has no getLyrics"), true), 1);
    }

    // The quirks of servers people run: UUID ids, a folder id as the cover, character
    // references for everything outside ASCII, and an envelope without the OpenSubsonic fields.
    void readsWhatRealServersSend()
    {
        // Makes the fake send characters outside ASCII as numeric references. The note in the song
        // title lies beyond U+FFFF, so its single reference has to become a surrogate pair in a
        // QString.
        fake->setCharacterReferences(true);
        // The album and its folder have different ids, so a mix-up of the two shows in the checks
        // of albumId and of the cover.
        const QByteArray albumId = "0f7b6c2e-5d1a-4e8b-9c3f-2a6d8e1b4c70";
        const QByteArray folderId = "8e2d4a6c-1b3f-4d5e-a7c9-0b2d4f6a8c1e";
        fake->answer(QStringLiteral("getAlbumList2"),
                     "<albumList2><album id=\"" + albumId + "\" name=\"Café 夏天\" coverArt=\"" + folderId + "\""
                         + kAlbumCounts + "/></albumList2>");
        fake->answer(QStringLiteral("getAlbum"),
                     "<album id=\"" + albumId + "\" name=\"Café 夏天\" coverArt=\"" + folderId + "\"" + kAlbumCounts
                         + "><song id=\"3c1e5a7b-9d2f-4b6e-8a0c-1e3f5b7d9a2c\" parent=\"" + folderId
                         + "\" isDir=\"false\" title=\"Été 🎵\" album=\"Café 夏天\" albumId=\"" + albumId
                         + "\" coverArt=\"" + folderId + "\"/></album>");
        AlbumQuery page;
        page.pageSize = 20;
        const auto albums = runTask(client->getAlbums(page));
        QCOMPARE(albums.items.size(), 1);
        const Album album = albums.items[0];
        QCOMPARE(album.title, QStringLiteral("Café 夏天"));
        QCOMPARE(album.id, QString::fromLatin1(albumId));
        // The id comes from the list read just before, as it would in use. The album's songs are
        // read from the getAlbum answer.
        const auto songs = runTask(client->getAlbumSongs(album.id));
        QCOMPARE(songs.items.value(0).title, QStringLiteral("Été 🎵"));
        QCOMPARE(songs.items.value(0).albumId, QString::fromLatin1(albumId));
        // The cover address must carry the coverArt value, here the folder id. Using the album's
        // own id would look plausible but names something else on such a server.
        const QString cover = client->coverUrl(album.id, album.title, {}, album.coverArtId, CoverType::album).value(0);
        QCOMPARE(QUrlQuery(QUrl(cover)).queryItemValue(QStringLiteral("id")), QString::fromLatin1(folderId));
    }

    void searchAllAsksFiveHundredOfEach()
    {
        fake->answer(QStringLiteral("search3"),
                     "<searchResult3><artist id=\"a\" name=\"A\" albumCount=\"1\"/><album id=\"b\" name=\"B\"" + kAlbumCounts
                         + "/>" + songs(2) + "</searchResult3>");
        SearchOptions options;
        // The small song count is there to be overruled: with searchAll set, 500 is sent for
        // artists, albums and songs alike.
        options.songCount = 3;
        options.searchAll = true;
        const auto found = runTask(client->serverSearch(QStringLiteral("晴天"), options));
        const RecordedRequest request = fake->requests(QStringLiteral("search3")).value(0);
        // The text is compared after decoding, so it shows that characters outside ASCII survive
        // the query string.
        QCOMPARE(request.query("query"), QStringLiteral("晴天"));
        for (const char* key : {"artistCount", "albumCount", "songCount"})
            QCOMPARE(request.query(key), QStringLiteral("500"));
        QCOMPARE(found.artists.size(), 1);
        QCOMPARE(found.albums.size(), 1);
        QCOMPARE(found.songs.size(), 2);
    }

    // Both rows receive the same reply with a lastScan in it. The value is expected for navidrome
    // and must be ignored for the other type, so the server's type decides and not the presence of
    // the attribute.
    void serverInfoReadsTheScanStatus_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hasLastScan");
        QTest::newRow("navidrome") << "navidrome" << true;
        QTest::newRow("other") << "gonic" << false;
    }

    void serverInfoReadsTheScanStatus()
    {
        QFETCH(QString, type);
        QFETCH(bool, hasLastScan);
        fake->setEnvelopeType(type);
        fake->allowOffSchema(QStringLiteral("lastScan, which Navidrome adds to the scan status"));
        fake->answer(QStringLiteral("getScanStatus"),
                     R"(<scanStatus scanning="true" count="4321" lastScan="2024-03-01T12:00:00Z"/>)");
        const MusicServerInfo info = runTask(client->getServerInfo());
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(4321));
        QVERIFY(info.scanStatus->scanning);
        QCOMPARE(info.scanStatus->lastScan.has_value(), hasLastScan);
        QCOMPARE(info.type, std::optional<QString>(type));
        QCOMPARE(info.serverVersion, std::optional<QString>("0.9.1"));
        // The info is returned and also stored on the server record. A change count of exactly 1
        // means that one such call reports a single change.
        QCOMPARE(fixture->server->info->scanStatus->count, std::optional<qint64>(4321));
        QCOMPARE(fixture->changeCount, 1);
        // The scan status named the server: it is not asked again with a ping.
        QCOMPARE(fake->requests(QStringLiteral("getScanStatus")).size(), 1);
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 0);
    }

    void serverInfoPingsWhereTheScanStatusIsRefused()
    {
        // With the scan status refused, that reply cannot describe the server, so a ping is sent
        // for its version. Here the version is 1.15.0, where the envelope that names a server type
        // gave 0.9.1.
        fake->lack(QStringLiteral("getScanStatus"));
        const MusicServerInfo info = runTask(client->getServerInfo());
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 1);
        QCOMPARE(info.serverVersion, std::optional<QString>("1.15.0"));
    }

    void serverErrorsReachTheCaller()
    {
        // Code 40 arrives inside a well-formed envelope and is mapped to an error type that the
        // caller can act on.
        fake->fail(QStringLiteral("getGenres"), 40, QStringLiteral("Wrong username or password"));
        const auto refused = errorOf([&] { runTask(client->getGenres()); });
        QVERIFY(refused);
        QCOMPARE(refused->type, MSExceptionType::invalidUsernameOrPassword);

        // This failure is a bare HTTP status without an envelope. Playlists are not an optional
        // part, so a 404 is reported with a code and not turned into an empty list.
        fake->reply(QStringLiteral("getPlaylists"), FakeReply::withStatus(404));
        const auto missing = errorOf([&] { runTask(client->getPlaylists()); });
        QVERIFY(missing);
        QCOMPARE(missing->code, QStringLiteral("SU_0004"));
    }

    // The envelope check reads only the head: a fault further on still fails the call as a
    // response parse error, whether the answer is read as a stream or as a tree.
    void replyMalformedPastItsHeadFailsTheCall_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("songs, streamed") << "search3";
        QTest::newRow("album, as a tree") << "getAlbum";
    }
    void replyMalformedPastItsHeadFailsTheCall()
    {
        QFETCH(QString, endpoint);
        fake->allowOffSchema(QStringLiteral("a reply cut off in the middle of a song"));
        // The last song is not closed before the root's end tag, which breaks the XML after two
        // good songs. The root carries id, name and album counts, so one payload can be sent for
        // both endpoints.
        fake->answer(endpoint, "<searchResult3 id=\"a\" name=\"A\"" + kAlbumCounts + ">" + songs(2) + "<song id=\"x\"></searchResult3>");
        // The choice of the call decides which way the reply is read: songs from a search go
        // through the stream, a single album through the tree.
        const auto failed = errorOf([&] {
            if (endpoint == QLatin1String("search3"))
                runTask(client->getSongs(SongQuery{}));
            else
                runTask(client->getAlbum(QStringLiteral("a")));
        });
        QVERIFY(failed);
        QCOMPARE(failed->type, MSExceptionType::responseParseError);
    }

    void missingCredentialsSendNothing()
    {
        // After the rename no credentials belong to the server's user. The call has to stop before
        // anything is sent, so the request count stays at zero.
        fixture->server->credentials().front()->username = QStringLiteral("someone else");
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(client->getGenres()));
        QCOMPARE(fake->requests().size(), 0);
    }

    // The refusal is kept with the server's record: the next start sends the password form at
    // once instead of a token the server refuses again.
    void refusedTokenSwitchesToThePasswordForm()
    {
        // The fake now turns down the token form. The login has to find this out by itself: the
        // first ping carries "t", the second carries the password as "p" with the "enc:" prefix
        // that the API uses for its hex form.
        fake->setLegacyOnly(true);
        QVERIFY(runTask(client->login()));
        QVERIFY(client->isConnected());
        QVERIFY(fixture->credentials().legacyAuth);
        const auto pings = fake->requests(QStringLiteral("ping"));
        QCOMPARE(pings.size(), 2);
        QVERIFY(pings[0].hasQuery("t"));
        QVERIFY(pings[1].query("p").startsWith("enc:"));
        // The switch is recorded as one change, which is what lets it be stored with the server.
        QCOMPARE(fixture->changeCount, 1);
        // Later requests keep the password form.
        fake->answer(QStringLiteral("getGenres"), "<genres><genre songCount=\"1\" albumCount=\"1\">Pop</genre></genres>");
        QCOMPARE(runTask(client->getGenres()).size(), 1);

        // The next start reads the server back from what was stored.
        const TempAppFolder folder;
        // The stored form is both written and read back while the secret box is open. The box is
        // closed before the new login, which then has to work with what fromJson has already taken
        // out.
        SecretBox::instance().openWithKeyFile();
        const QJsonObject stored = fixture->server->toJson(JsonForm::stored);
        // The old client was built on the old record, so it is let go before a new record for the
        // same server is put into the config.
        client.reset();
        const std::shared_ptr<ServerConfig> again = ServerConfig::fromJson(stored);
        SecretBox::instance().close();
        fixture->config->putServer(again);
        SubsonicService restarted(*again, fixture->httpClient());
        QVERIFY(runTask(restarted.login()));
        QVERIFY(restarted.isConnected());
        // Adds up every request since the start of the test. One token form is allowed in all, the
        // very first ping, which proves that the restarted client did not try it again.
        int tokenForms = 0;
        for (const RecordedRequest& request : fake->requests())
            tokenForms += request.hasQuery("t");
        QCOMPARE(tokenForms, 1);
        // Two pings belong to the first login and one to the restart.
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 3);
        QVERIFY(fake->requests(QStringLiteral("ping")).last().query("p").startsWith("enc:"));
    }

    // Some servers answer the token form with code 10 (no "p") instead of 41; once the password
    // form is in use, either code is a real failure and nothing is sent again.
    void pingRefusalsByCodeAndForm_data()
    {
        QTest::addColumn<bool>("legacyBefore");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("switches");
        QTest::newRow("token form, code 41") << false << 41 << true;
        QTest::newRow("token form, code 10") << false << 10 << true;
        // Code 40 says that the user name or password is wrong. Sending the same password in
        // another form could not help, so this row must not switch.
        QTest::newRow("token form, code 40") << false << 40 << false;
        QTest::newRow("password form, code 10") << true << 10 << false;
        QTest::newRow("password form, code 41") << true << 41 << false;
    }

    void pingRefusalsByCodeAndForm()
    {
        QFETCH(bool, legacyBefore);
        QFETCH(int, code);
        QFETCH(bool, switches);
        fixture->credentials().legacyAuth = legacyBefore;
        // The standing answer to a ping is success and the refusal queued below is used up by the
        // first one. A client that pinged again where it should not would get in, and the checks
        // of the failing rows would notice.
        fake->answer(QStringLiteral("ping"), QByteArray());
        fake->http().enqueue("GET", "/rest/ping",
                             FakeReply::xml("<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"failed\" "
                                            "version=\"1.15.0\"><error code=\""
                                            + QByteArray::number(code) + "\" message=\"refused\"/></subsonic-response>"));
        if (switches) {
            QVERIFY(runTask(client->login()));
            QVERIFY(client->isConnected());
            QVERIFY(fixture->credentials().legacyAuth);
            const auto pings = fake->requests(QStringLiteral("ping"));
            QCOMPARE(pings.size(), 2);
            // Each request has to use one form alone. Sending both would give the password away
            // along with the token.
            QVERIFY(pings[0].hasQuery("t") && !pings[0].hasQuery("p"));
            QVERIFY(pings[1].hasQuery("p") && !pings[1].hasQuery("t"));
        } else {
            QVERIFY(errorOf([&] { runTask(client->login()); }));
            QVERIFY(!client->isConnected());
            // A failed login must leave the stored form as it was, for the token rows as well as
            // the password rows.
            QCOMPARE(fixture->credentials().legacyAuth, legacyBefore);
            QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 1);
        }
    }

    void connectTimeoutMovesToAnotherHost()
    {
        // A listener with a full backlog leaves connection attempts unanswered, so the client runs
        // into its time-out and not into a quick refusal. Some systems do not allow that state,
        // and the test is skipped there.
        FullBacklogListener dead;
        if (!dead.isValid())
            QSKIP("the accept backlog cannot be filled here");
        // The dead host is first and the fake second, so the login can succeed only by moving on.
        // hostIndex then has to name the second entry, 1.
        fixture->server->hosts = {HostInfo{dead.url().toString(), true}, HostInfo{fake->baseUrl(), true}};
        // The higher limit leaves room for the connect time-out to run out before the next host is
        // tried.
        QVERIFY(runTask(client->login(), 20000));
        QVERIFY(client->isConnected());
        QCOMPARE(client->hostIndex(), 1);
        QVERIFY(!fake->requests(QStringLiteral("ping")).isEmpty());

        // No host answers: the time-out reaches the caller. Fresh dead hosts, because the
        // network layer keeps the first one's connection attempt pending.
        FullBacklogListener deadA;
        FullBacklogListener deadB;
        fixture->server->hosts = {HostInfo{deadA.url().toString(), true}, HostInfo{deadB.url().toString(), true}};
        // The index still points at 1 from the first part, so it is set back to let the client
        // start with the first of the new hosts.
        client->setHostIndex(0);
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client->login(), 20000));
        // The client was connected a moment ago. A login that fails on all hosts has to clear that
        // state too.
        QVERIFY(!client->isConnected());
    }

    void refusedPasswordFailsTheLogin()
    {
        // The refusal stands for every ping, so the count of one shows that the client gave up by
        // itself. The password form must not be recorded, as code 40 says nothing about the form.
        fake->fail(QStringLiteral("ping"), 40, QStringLiteral("Wrong username or password"));
        const auto error = errorOf([&] { runTask(client->login()); });
        QVERIFY(error);
        QCOMPARE(error->type, MSExceptionType::invalidUsernameOrPassword);
        QVERIFY(!client->isConnected());
        QVERIFY(!fixture->credentials().legacyAuth);
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 1);
    }
};

// Creates a QCoreApplication, whose event loop the network calls need, without requiring a
// display. The moc output is included after it because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestSubsonicService)
#include "tst_subsonic_service.moc"
