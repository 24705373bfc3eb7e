#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

QByteArray songs(int count, const QByteArray& element = "song")
{
    QByteArray xml;
    for (int i = 1; i <= count; ++i)
        xml += "<" + element + " id=\"s" + QByteArray::number(i) + "\" title=\"Song " + QByteArray::number(i) + "\"/>";
    return xml;
}

QStringList endpointsOf(const QList<RecordedRequest>& requests)
{
    QStringList names;
    for (const RecordedRequest& request : requests)
        names.append(request.path.mid(6));
    return names;
}

} // namespace

class TestSubsonicService : public QObject, SubsonicFakeFixture {
    Q_OBJECT

private slots:
    void init() { openFakeClient(); }

    void cleanup()
    {
        const QStringList problems = closeFakeClient();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void songsWithoutFilterSearchEverySong()
    {
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + songs(2) + "</searchResult3>");
        SongQuery query;
        query.pageSize = 50;
        query.page = 3;
        const auto page = runTask(client->getSongs(query));
        const RecordedRequest request = fake->requests(QStringLiteral("search3")).value(0);
        QVERIFY(request.rawQuery.startsWith(
            "query=%22%22&artistCount=0&albumCount=0&songCount=50&artistOffset=0&albumOffset=0&songOffset=100&u=ann&"));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[1].id, QStringLiteral("s2"));
        QVERIFY(!page.total);
        QCOMPARE(page.page, 3);
        QCOMPARE(page.pageSize, 50);
    }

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
        QTest::newRow("artist with search reads top songs")
            << QStringList{"search", "artist"} << QStringList{"getArtist", "getArtistInfo2", "getTopSongs"};
        QTest::newRow("favourite false is no filter") << QStringList{"unfavourite"} << QStringList{"search3"};
    }

    void songFiltersTakeTheirEndpointByPrecedence()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, endpoints);
        fake->answer(QStringLiteral("getSongsByGenre"), "<songsByGenre>" + songs(1) + "</songsByGenre>");
        fake->answer(QStringLiteral("getAlbum"), "<album id=\"al1\" name=\"A\">" + songs(1) + "</album>");
        fake->answer(QStringLiteral("getRandomSongs"), "<randomSongs>" + songs(1) + "</randomSongs>");
        fake->answer(QStringLiteral("getStarred"), "<starred>" + songs(1) + "</starred>");
        fake->answer(QStringLiteral("search3"), "<searchResult3>" + songs(1) + "</searchResult3>");
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Zoë\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        fake->answer(QStringLiteral("getTopSongs"), "<topSongs>" + songs(1) + "</topSongs>");

        SongQuery query;
        query.pageSize = 20;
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
        QCOMPARE(endpointsOf(fake->requests()), endpoints);
        QCOMPARE(page.items.size(), 1);
    }

    void randomSongsAskAtMost500()
    {
        fake->answer(QStringLiteral("getRandomSongs"), "<randomSongs>" + songs(3) + "</randomSongs>");
        SongQuery query;
        query.pageSize = 800;
        query.random = true;
        const auto page = runTask(client->getSongs(query));
        QCOMPARE(fake->requests(QStringLiteral("getRandomSongs")).value(0).query("size"), QStringLiteral("500"));
        QCOMPARE(page.pageSize, 500);
        QCOMPARE(page.total, std::optional<qint64>(3));
    }

    void topSongsCountFollowsTheLogin_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("token") << false << 1 << "0" << 0;
        QTest::newRow("legacy page 2") << true << 2 << "10000" << 5000;
    }

    void topSongsCountFollowsTheLogin()
    {
        QFETCH(bool, legacy);
        QFETCH(int, page);
        QFETCH(QString, count);
        QFETCH(int, pageSize);
        fixture->credentials().legacyAuth = legacy;
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"AC/DC &amp; Co\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2 biography=\"b\"/>");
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
        fake->answer(QStringLiteral("getArtist"), QByteArray());
        fake->answer(QStringLiteral("getArtistInfo2"), "<artistInfo2/>");
        SongQuery query;
        query.artistId = QStringLiteral("ar9");
        const auto result = runTask(client->getSongs(query));
        QVERIFY(result.items.isEmpty());
        QCOMPARE(result.pageSize, 0);
        QCOMPARE(fake->requests(QStringLiteral("getTopSongs")).size(), 0);
    }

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
            fixture->server->info = info;
        }
        const QByteArray index = "<index name=\"A\"><artist id=\"1\" name=\"Abba\"/><artist id=\"2\" name=\"Air\"/></index>"
                                 "<shortcut id=\"9\" name=\"skipped\"/><index name=\"Z\"><artist id=\"3\" name=\"Zoë\"/></index>";
        fake->answer(endpoint, "<indexes>" + index + "</indexes>");
        ArtistQuery query;
        query.page = 3;
        const auto page = runTask(client->getArtists(query));
        QCOMPARE(endpointsOf(fake->requests()), QStringList{endpoint});
        QCOMPARE(page.items.size(), 3);
        QCOMPARE(page.items[2].name, QStringLiteral("Zoë"));
        QCOMPARE(page.page, 3);
        QCOMPARE(page.pageSize, 0);
        QVERIFY(!page.total);
    }

    void playlistSongsArePositionedFromZero()
    {
        fake->answer(QStringLiteral("getPlaylist"), "<playlist id=\"p1\" name=\"Mix\">" + songs(3, "entry") + "</playlist>");
        const auto page = runTask(client->getPlaylistSongs(QStringLiteral("p1"), 4, 10, {}));
        QCOMPARE(page.items.size(), 3);
        QCOMPARE(page.items[0].removeId, std::optional<QString>("0"));
        QCOMPARE(page.items[1].removeId, std::optional<QString>("1"));
        QCOMPARE(page.items[2].removeId, std::optional<QString>("2"));
        QCOMPARE(page.total, std::optional<qint64>(3));
        QCOMPARE(page.pageSize, 3);
        QCOMPARE(page.page, 1);
    }

    void answersWithoutPayloadAreEmpty()
    {
        // Real servers leave empty lists out, and some answer a differently named element.
        fake->answer(QStringLiteral("getPlaylists"), QByteArray());
        fake->answer(QStringLiteral("getSong"), "<directory id=\"s1\"/>");
        fake->answer(QStringLiteral("getGenres"), QByteArray());
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Found\"/>");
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
        fake->answer(QStringLiteral("getSong"),
                     R"(<song id="s1" title="Été" coverArt="al-7" created="2024-05-01T10:00:00" starred="2024-05-02T08:00:00Z"/>)");
        const auto song = runTask(client->getSong(QStringLiteral("s1")));
        QVERIFY(song);
        QCOMPARE(song->title, QStringLiteral("Été"));
        QCOMPARE(song->coverArtId, std::optional<QString>("al-7"));
        QCOMPARE(song->createTime, std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(10, 0))));
        QCOMPARE(song->starred->toUTC(), QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC));
    }

    void artistInfoJoinsArtistAndBiography()
    {
        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"Abba\" albumCount=\"2\"/>");
        fake->answer(QStringLiteral("getArtistInfo2"),
                     "<artistInfo2><biography>Four <b>Swedes</b></biography><musicBrainzId>x</musicBrainzId>"
                     "<similarArtist id=\"ar2\" name=\"Roxette\"/></artistInfo2>");
        const auto artist = runTask(client->getArtistInfo(QStringLiteral("ar1")));
        QVERIFY(artist);
        QCOMPARE(artist->name, QStringLiteral("Abba"));
        QCOMPARE(artist->biography, std::optional<QString>("Four Swedes"));
        QCOMPARE(artist->similarArtists->size(), size_t(1));
        QCOMPARE(artist->similarArtists->at(0).name, QStringLiteral("Roxette"));
    }

    void albumsFollowGenreArtistAndSort()
    {
        AlbumQuery byGenre;
        byGenre.pageSize = 10;
        byGenre.genre = QStringLiteral("Jazz");
        const auto empty = runTask(client->getAlbums(byGenre));
        QVERIFY(empty.items.isEmpty());
        QCOMPARE(fake->requests().size(), 0);

        fake->answer(QStringLiteral("getArtist"), "<artist id=\"ar1\" name=\"A\"><album id=\"1\" name=\"x\"/><album id=\"2\" name=\"y\"/></artist>");
        AlbumQuery byArtist;
        byArtist.pageSize = 1;
        byArtist.page = 4;
        byArtist.artistId = QStringLiteral("ar1");
        const auto all = runTask(client->getAlbums(byArtist));
        QCOMPARE(all.items.size(), 2);
        QCOMPARE(all.page, 1);
        QCOMPARE(all.pageSize, 2);

        fake->answer(QStringLiteral("getAlbumList2"), "<albumList2><album id=\"1\" name=\"x\"/><album id=\"2\" name=\"y\"/></albumList2>");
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
        runTask(client->getAlbums(AlbumQuery{}));
        QCOMPARE(fake->requests(QStringLiteral("getAlbumList2")).last().query("type"), QStringLiteral("newest"));
    }

    void searchAllAsksFiveHundredOfEach()
    {
        fake->answer(QStringLiteral("search3"),
                     "<searchResult3><artist id=\"a\" name=\"A\"/><album id=\"b\" name=\"B\"/>" + songs(2) + "</searchResult3>");
        SearchOptions options;
        options.songCount = 3;
        options.searchAll = true;
        const auto found = runTask(client->serverSearch(QStringLiteral("晴天"), options));
        const RecordedRequest request = fake->requests(QStringLiteral("search3")).value(0);
        QCOMPARE(request.query("query"), QStringLiteral("晴天"));
        for (const char* key : {"artistCount", "albumCount", "songCount"})
            QCOMPARE(request.query(key), QStringLiteral("500"));
        QCOMPARE(found.artists.size(), 1);
        QCOMPARE(found.albums.size(), 1);
        QCOMPARE(found.songs.size(), 2);
    }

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
        fake->answer(QStringLiteral("getScanStatus"),
                     R"(<scanStatus scanning="true" count="4321" lastScan="2024-03-01T12:00:00Z"/>)");
        const MusicServerInfo info = runTask(client->getServerInfo());
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(4321));
        QVERIFY(info.scanStatus->scanning);
        QCOMPARE(info.scanStatus->lastScan.has_value(), hasLastScan);
        QCOMPARE(info.type, std::optional<QString>(type));
        QCOMPARE(info.serverVersion, std::optional<QString>("0.9.1"));
        QCOMPARE(fixture->server->info->scanStatus->count, std::optional<qint64>(4321));
        QCOMPARE(fixture->changeCount, 1);
    }

    void serverErrorsReachTheCaller()
    {
        fake->fail(QStringLiteral("getGenres"), 40, QStringLiteral("Wrong username or password"));
        const auto refused = errorOf([&] { runTask(client->getGenres()); });
        QVERIFY(refused);
        QCOMPARE(refused->type, MSExceptionType::invalidUsernameOrPassword);

        fake->reply(QStringLiteral("getPlaylists"), FakeReply::withStatus(404));
        const auto missing = errorOf([&] { runTask(client->getPlaylists()); });
        QVERIFY(missing);
        QCOMPARE(missing->code, QStringLiteral("SU_0004"));
    }

    void missingCredentialsSendNothing()
    {
        fixture->server->credentials().front()->username = QStringLiteral("someone else");
        QVERIFY_THROWS_EXCEPTION(MissingCredentialsError, runTask(client->getGenres()));
        QCOMPARE(fake->requests().size(), 0);
    }

    void refusedTokenSwitchesToThePasswordForm()
    {
        fake->setLegacyOnly(true);
        QVERIFY(runTask(client->login()));
        QVERIFY(client->isConnected());
        QVERIFY(fixture->credentials().legacyAuth);
        const auto pings = fake->requests(QStringLiteral("ping"));
        QCOMPARE(pings.size(), 2);
        QVERIFY(pings[0].hasQuery("t"));
        QVERIFY(pings[1].query("p").startsWith("enc:"));
        // Later requests keep the password form.
        fake->answer(QStringLiteral("getGenres"), "<genres><genre songCount=\"1\" albumCount=\"1\">Pop</genre></genres>");
        QCOMPARE(runTask(client->getGenres()).size(), 1);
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
            QVERIFY(pings[0].hasQuery("t") && !pings[0].hasQuery("p"));
            QVERIFY(pings[1].hasQuery("p") && !pings[1].hasQuery("t"));
        } else {
            QVERIFY(errorOf([&] { runTask(client->login()); }));
            QVERIFY(!client->isConnected());
            QCOMPARE(fixture->credentials().legacyAuth, legacyBefore);
            QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 1);
        }
    }

    void connectTimeoutMovesToAnotherHost()
    {
        FullBacklogListener dead;
        if (!dead.isValid())
            QSKIP("the accept backlog cannot be filled here");
        fixture->server->hosts = {HostInfo{dead.url().toString(), true}, HostInfo{fake->baseUrl(), true}};
        QVERIFY(runTask(client->login(), 20000));
        QVERIFY(client->isConnected());
        QCOMPARE(client->hostIndex(), 1);
        QVERIFY(!fake->requests(QStringLiteral("ping")).isEmpty());

        // No host answers: the time-out reaches the caller. Fresh dead hosts, because the
        // network layer keeps the first one's connection attempt pending.
        FullBacklogListener deadA;
        FullBacklogListener deadB;
        fixture->server->hosts = {HostInfo{deadA.url().toString(), true}, HostInfo{deadB.url().toString(), true}};
        client->setHostIndex(0);
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client->login(), 20000));
        QVERIFY(!client->isConnected());
    }

    void refusedPasswordFailsTheLogin()
    {
        fake->fail(QStringLiteral("ping"), 40, QStringLiteral("Wrong username or password"));
        const auto error = errorOf([&] { runTask(client->login()); });
        QVERIFY(error);
        QCOMPARE(error->type, MSExceptionType::invalidUsernameOrPassword);
        QVERIFY(!client->isConnected());
        QVERIFY(!fixture->credentials().legacyAuth);
        QCOMPARE(fake->requests(QStringLiteral("ping")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSubsonicService)
#include "tst_subsonic_service.moc"
