/*
 * Runs the Navidrome client against a fake server and checks both directions: the exact query
 * strings and request counts it sends, and the values it builds from the replies. The whole set of
 * tests runs once per server model, which init applies to a freshly opened client. A test
 * typically signs in, registers native, list or Subsonic replies, runs client calls and then reads
 * the recorded requests. Query strings are compared byte by byte, so the order of the parameters
 * counts too. The app folder, the secret box and the clock are set up before the client, and
 * cleanup closes the client first.
 */
#include "server/errors/server_request_error.h"
#include "server/http/http_error.h"
#include "settings/secret_box.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"
#include "support/temp_app_folder.h"

#include <QtTest>

// The data tables carry these types as columns, for which Qt needs them known to its meta-type
// system. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(velorin::SongQuery)
Q_DECLARE_METATYPE(velorin::test::NavidromeModel)

using namespace velorin;
using namespace velorin::test;

namespace {

// Builds a song record in the native shape. Tests insert what they need on top of it, such as
// mediaFileId, artist or lyrics.
QJsonObject song(const QString& id, const QString& title = QStringLiteral("T"))
{
    return QJsonObject{{"id", id},          {"title", title},        {"album", "A"}, {"albumId", "al"},
                       {"starred", false}, {"hasCoverArt", false}, {"size", 1},    {"duration", 5},
                       {"bitRate", 320}};
}

QJsonObject album(const QString& id) { return {{"id", id}, {"name", "n"}, {"songCount", 1}, {"starred", false}}; }

QJsonObject artist(const QString& id)
{
    return {{"id", id}, {"name", "Zoë"}, {"albumCount", 2}, {"size", 1024}, {"starred", false}, {"songCount", 9}};
}

} // namespace

class TestNavidromeService : public QObject, NavidromeFakeFixture {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> folder;
    // Time moves by hand here, so a test can step past the token's lifetime without waiting.
    std::unique_ptr<ManualClock> clock;

    // By default a failing QVERIFY returns from this helper only: the calling test is marked as
    // failed but still runs on.
    void signIn() { QVERIFY(runTask(client->signInRequest())); }

private slots:
    // Every case runs against both shapes of the server's records.
    void initTestCase_data()
    {
        // A table on initTestCase is global: the tests are repeated for each of its rows, and init
        // picks up the current row with QFETCH_GLOBAL.
        QTest::addColumn<NavidromeModel>("model");
        QTest::newRow("0.49") << NavidromeModel::v0_49;
        QTest::newRow("current") << NavidromeModel::current;
    }

    void init()
    {
        QFETCH_GLOBAL(NavidromeModel, model);
        // The folder comes first, then the secret box with its key file, then the client. cleanup
        // takes them down in the opposite order.
        folder = std::make_unique<TempAppFolder>();
        SecretBox::instance().openWithKeyFile();
        clock = std::make_unique<ManualClock>();
        openFakeClient(*clock);
        fake->setModel(model);
    }

    void cleanup()
    {
        const QStringList problems = closeFakeClient();
        SecretBox::instance().close();
        folder.reset();
        // Checked last on purpose: a failure returns at once, and placed earlier it would leave
        // the secret box open and the folder in place for the next test.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void signInStoresTheProtectedToken()
    {
        signIn();
        const RecordedRequest login = fake->requests("auth/login").value(0);
        QCOMPARE(login.json().object(), (QJsonObject{{"username", "ann"}, {"password", "pw"}}));
        const ServerCredentials& credentials = fixture->credentials();
        QVERIFY(credentials.navidromeToken);
        QCOMPARE(credentials.navidromeToken->token, fake->currentBearer());
        QCOMPARE(credentials.navidromeToken->subsonicToken, fake->subsonicToken());
        // The token lasts half an hour, 30 * 60 = 1800 seconds, counted from the manual clock. The
        // comparison can be exact because that clock stands still between the sign-in and this
        // line.
        QCOMPARE(client->tokenExpiry(), std::optional<QDateTime>(clock->now().addSecs(30 * 60)));
        QVERIFY(client->isConnected());
        // Storing both tokens counts as one change of the configuration, not two.
        QCOMPARE(fixture->changeCount, 1);
        // The stored form must hold neither token as plain text. Searching the whole serialized
        // document also covers fields other than the token's own.
        const QByteArray stored = QJsonDocument(fixture->config->toJson(JsonForm::stored)).toJson();
        QVERIFY(!stored.contains(fake->currentBearer().toLatin1()));
        QVERIFY(!stored.contains(fake->subsonicToken().toLatin1()));
    }

    void refusedSignIn()
    {
        fake->setLoginRefused(true);
        const auto error = errorOf([&] { runTask(client->signInRequest()); });
        QVERIFY(error);
        QCOMPARE(error->type, MSExceptionType::invalidUsernameOrPassword);
        QVERIFY(!client->isConnected());
        // A refusal is final: the client does not try the same password a second time.
        QCOMPARE(fake->requests("auth/login").size(), 1);
    }

    // A sign-in sent on to another address by the server: the password goes nowhere else, and
    // the sign-in fails saying why.
    void signInRedirectedElsewhereSendsNoPassword_data()
    {
        QTest::addColumn<int>("status");
        // Both codes ask a client to repeat the POST with its body at the new address, which for a
        // sign-in means handing over the password.
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void signInRedirectedElsewhereSendsNoPassword()
    {
        QFETCH(int, status);
        FakeHttpServer elsewhere;
        // The second server would answer any request with a token, so a client that followed the
        // redirect would appear to succeed and would show up in its request count.
        elsewhere.setDefaultHandler([](const RecordedRequest&) { return FakeReply::json(R"({"token":"x"})"); });
        fake->setLoginRedirect(elsewhere.baseUrl() + QStringLiteral("/auth/login"), status);
        QString message;
        // The error may arrive as either type, so both are caught and only the text is compared.
        // If nothing is thrown, the message stays empty and the check below fails.
        try {
            runTask(client->signInRequest());
        } catch (const HttpError& e) {
            message = e.message();
        } catch (const MSException& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("another address")), qPrintable(message));
        QVERIFY(!client->isConnected());
        // An error alone would not tell whether the password had already been sent before it was
        // raised; the count at the other server does.
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void checkSignsInOnceTheTokenExpired()
    {
        fake->native("GET", "api/keepalive/keepalive", FakeReply::json(R"({"response":"ok"})"));
        QVERIFY(runTask(client->pingHost()));
        QCOMPARE(fake->loginCount(), 1);
        QVERIFY(runTask(client->pingHost()));
        QCOMPARE(fake->loginCount(), 1);
        // Two pings, but one keepalive: the first ping had no token yet and signed in instead, the
        // second used the token it got.
        QCOMPARE(fake->requests("api/keepalive/keepalive").size(), 1);
        // 30 * 60 * 1000 + 1 is 1,800,001 ms, one millisecond past the token's half hour. The next
        // ping therefore signs in again, which makes the second login.
        clock->advanceMs(30 * 60 * 1000 + 1);
        QVERIFY(runTask(client->pingHost()));
        QCOMPARE(fake->loginCount(), 2);
    }

    void songPagesUseNativePagingWords()
    {
        signIn();
        // The last argument is the total announced with the list. It is independent of the two
        // records sent, so the test can tell the total from the size of the page.
        fake->list("api/song", QJsonArray{song("s1"), song("s2")}, 1234);
        SongQuery query;
        query.pageSize = 50;
        query.page = 3;
        const auto page = runTask(client->getSongs(query));
        // Pages count from 1 and become a half-open range: page 3 of 50 starts at (3 - 1) * 50 =
        // 100 and ends at 3 * 50 = 150. As the query names no sort, createdAt in descending order
        // is used.
        QCOMPARE(fake->requests("api/song").value(0).rawQuery, QByteArray("_end=150&_order=DESC&_sort=createdAt&_start=100"));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.total, std::optional<qint64>(1234));
        QCOMPARE(page.page, 3);
        QCOMPARE(page.pageSize, 50);
    }

    void songFilters_data()
    {
        QTest::addColumn<SongQuery>("query");
        QTest::addColumn<QByteArray>("rawQuery");
        SongQuery random;
        random.pageSize = 10;
        // Random order overrides the sort option below: title descending is asked for, yet
        // _sort=random with _order=ASC goes out.
        random.random = true;
        random.sortOptions = {SortOption{Sort::title, true}};
        QTest::newRow("random") << random << QByteArray("_end=10&_order=ASC&_sort=random&_start=0");
        SongQuery filters;
        filters.pageSize = 10;
        filters.sortOptions = {SortOption{Sort::title, false}};
        filters.albumId = QStringLiteral("al 1");
        // False is a filter of its own and is sent as starred=false. Left unset, as in the random
        // row, the parameter does not appear at all.
        filters.favourite = false;
        filters.searchText = QStringLiteral("夏");
        // The rating is cut to a whole number, not rounded: 3.7 is sent as 3, where rounding would
        // give 4.
        filters.rating = 3.7;
        filters.suffix = QStringLiteral("flac");
        QTest::newRow("filters")
            << filters
            << QByteArray("_end=10&_order=ASC&_sort=title&_start=0&album_id=al%201&starred=false&title=%E5%A4%8F&rating=3&suffix=flac");
    }

    void songFilters()
    {
        QFETCH(SongQuery, query);
        QFETCH(QByteArray, rawQuery);
        signIn();
        fake->list("api/song", QJsonArray{});
        const auto page = runTask(client->getSongs(query));
        QCOMPARE(fake->requests("api/song").value(0).rawQuery, rawQuery);
        // no X-Total-Count: total 0
        QCOMPARE(page.total, std::optional<qint64>(0));
    }

    void songsByGenreUseTheSubsonicApi()
    {
        signIn();
        fake->subsonic("getSongsByGenre",
                       {{"songsByGenre", QJsonObject{{"song", QJsonArray{QJsonObject{{"id", "1"}, {"isDir", false}, {"title", "x"}}}}}}});
        SongQuery query;
        query.pageSize = 20;
        query.page = 2;
        query.genre = QStringLiteral("Jazz");
        // Set only to show that it has no effect: a genre moves the query to the Subsonic
        // endpoint, and this filter is not applied there.
        query.albumId = QStringLiteral("ignored");
        const auto page = runTask(client->getSongs(query));
        const RecordedRequest request = fake->requests("rest/getSongsByGenre").value(0);
        // The Subsonic API pages by offset: page 2 of 20 starts at (2 - 1) * 20 = 20.
        QCOMPARE(request.query("offset"), QStringLiteral("20"));
        QCOMPARE(page.items.size(), 1);
        // The registered reply carries no total; with one song in it, the total comes out as 1.
        QCOMPARE(page.total, std::optional<qint64>(1));
        QCOMPARE(fake->requests("api/song").size(), 0);
    }

    // Each list has its own order of parameters, its own sort word and its own idea of paging. The
    // cases run in one test, so the request counts add up from step to step.
    void otherListsFixTheirPagingWords()
    {
        signIn();
        fake->list("api/album", QJsonArray{album("a1")}, 1);
        fake->list("api/artist", QJsonArray{artist("r1"), artist("r2")}, 2);
        fake->list("api/playlist", QJsonArray{}, 0);
        fake->list("api/song", QJsonArray{song("s1")}, 1);
        AlbumQuery albums;
        albums.pageSize = 20;
        albums.page = 2;
        albums.sortOptions = {SortOption{Sort::title, true}};
        albums.favourite = true;
        QCOMPARE(runTask(client->getAlbums(albums)).items.size(), 1);
        // Page 2 of 20 gives the range 20 to 40, and Sort::title becomes the word name for albums.
        // Here _start comes before _end, while artists and songs put _end first.
        QCOMPARE(fake->requests("api/album").value(0).rawQuery, QByteArray("_start=20&_end=40&_order=DESC&_sort=name&starred=true"));

        ArtistQuery artists;
        artists.page = 2;
        artists.searchText = QStringLiteral("zo");
        const auto artistPage = runTask(client->getArtists(artists));
        // A page is given but no page size, so the request asks for the range 0 to 0. The page
        // number is still handed back in the result, although it had no influence on the request.
        QCOMPARE(fake->requests("api/artist").value(0).rawQuery, QByteArray("_end=0&_order=ASC&_sort=name&_start=0&name=zo"));
        QCOMPARE(artistPage.items.size(), 2);
        QCOMPARE(artistPage.page, 2);

        runTask(client->getPlaylists());
        // Called without arguments, this list asks for a fixed range of 0 to 20 and sends no
        // _order.
        QCOMPARE(fake->requests("api/playlist").value(0).rawQuery, QByteArray("_start=0&_end=20&_sort=name"));

        const auto albumSongs = runTask(client->getAlbumSongs(QStringLiteral("al1"), 50, 3));
        // The 50 and the 3 passed in leave no trace in the request. The range is 0 to 0, and the
        // result describes itself as page 1 with size 0.
        QCOMPARE(fake->requests("api/song").value(0).rawQuery, QByteArray("_end=0&_order=ASC&_sort=album&_start=0&album_id=al1"));
        QCOMPARE(albumSongs.page, 1);
        QCOMPARE(albumSongs.pageSize, 0);

        AlbumQuery byGenre;
        byGenre.genre = QStringLiteral("Jazz");
        // An album query by genre gives an empty result without asking the native list: the count
        // below stays at the one request made earlier in this test.
        QVERIFY(runTask(client->getAlbums(byGenre)).items.isEmpty());
        QCOMPARE(fake->requests("api/album").size(), 1);
    }

    void playlistEntriesKeepTheirEntryId()
    {
        signIn();
        QJsonObject entry = song("17");
        // In a playlist entry, id names the entry and mediaFileId names the song. The reader
        // therefore sets the song's id to mf-abc and keeps 17 as removeId, the kind of id that
        // updatePlaylist needs to remove an entry.
        entry.insert("mediaFileId", "mf-abc");
        fake->list("api/playlist/p1/tracks", QJsonArray{entry}, 1);
        const auto page = runTask(client->getPlaylistSongs(QStringLiteral("p1"), 1, 100, {}));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items[0].id, QStringLiteral("mf-abc"));
        QCOMPARE(page.items[0].removeId, std::optional<QString>("17"));
        QCOMPARE(fake->requests("api/playlist/p1/tracks").value(0).query("playlist_id"), QStringLiteral("p1"));
    }

    void expiredTokenSignsInAgainAndRepeats()
    {
        signIn();
        fake->list("api/song", QJsonArray{song("s1")}, 1);
        // Only the server's side ends the token. The clock does not move, so the client still
        // takes its token for valid and learns otherwise from the refused request.
        fake->expireToken();
        SongQuery query;
        query.pageSize = 10;
        const auto page = runTask(client->getSongs(query));
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(fake->loginCount(), 2);
        QCOMPARE(fixture->credentials().navidromeToken->token, fake->currentBearer());
        // The first song request was refused and the second is its repeat with the new token.
        // Between them lies the second login.
        QCOMPARE(fake->requests("api/song").size(), 2);
        QCOMPARE(fake->requests("api/song").value(1).header("x-nd-authorization"), "Bearer " + fake->currentBearer().toLatin1());
    }

    void refusedReloginFailsWithoutAnotherTry()
    {
        signIn();
        fake->list("api/song", QJsonArray{song("s1")}, 1);
        fake->expireToken();
        fake->setLoginRefused(true);
        SongQuery query;
        query.pageSize = 10;
        bool plainError = false;
        // The flag starts as false, so a call that throws nothing fails the test as well. The
        // error counts as plain if it carries no service error info or if its status is 401.
        try {
            runTask(client->getSongs(query));
        } catch (const HttpError& error) {
            plainError = !msErrorInfoOf(error) || error.status() == 401;
        }
        QVERIFY(plainError);
        // One login is the sign-in at the start, the other the refused attempt. The song request
        // stays at one, since without a new token there is nothing to repeat it with.
        QCOMPARE(fake->requests("auth/login").size(), 2);
        QCOMPARE(fake->requests("api/song").size(), 1);
    }

    void serverInfoCountsTheNativeSongs()
    {
        signIn();
        // The scan status claims 12 songs while the native list announces 4321. The test expects
        // the native total to replace the count, both in the result and in the info kept on the
        // server entry.
        fake->subsonic("getScanStatus", {{"scanStatus", QJsonObject{{"scanning", false}, {"count", 12}, {"folderCount", 3}}}});
        fake->list("api/song", QJsonArray{song("s1")}, 4321);
        const MusicServerInfo info = runTask(client->getServerInfo());
        // Only the total matters here, so the range is 0 to 1 and a single record is fetched.
        QCOMPARE(fake->requests("api/song").value(0).rawQuery, QByteArray("_end=1&_order=ASC&_sort=title&_start=0"));
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(4321));
        QCOMPARE(info.type, std::optional<QString>("navidrome"));
        QCOMPARE(fixture->server->info->scanStatus->count, std::optional<qint64>(4321));
        // One change comes from the sign-in, the other from storing the server info.
        QCOMPARE(fixture->changeCount, 2);
    }

    void lyricsAreAlwaysOneEntry_data()
    {
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("expected");
        // A null string stands for a record without any lyrics field. The answer is still one
        // entry, only with an empty text.
        QTest::newRow("none") << QString() << QString("");
        // The start time is in milliseconds: 83456 ms is 1 minute, 23 seconds and 456 ms, written
        // as [01:23.456]. Each line ends with a line break.
        QTest::newRow("timed") << R"([{"line":[{"start":83456,"value":"la"}]}])" << "[01:23.456] la\n";
    }

    void lyricsAreAlwaysOneEntry()
    {
        QFETCH(QString, lyrics);
        QFETCH(QString, expected);
        signIn();
        QJsonObject item = song("s1", QStringLiteral("晴天"));
        item.insert("artist", "周杰伦");
        if (!lyrics.isNull())
            item.insert("lyrics", lyrics);
        fake->native("GET", "api/song/s1", FakeReply::json(QJsonDocument(item)));
        // The query carries other texts, x and y, so the checks below show that title and artist
        // are taken from the song record and not from the query.
        const auto found = runTask(client->getLyrics(LyricsQuery{QStringLiteral("x"), 1, {}, QStringLiteral("s1"), QStringLiteral("y")}));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].title, QStringLiteral("晴天"));
        QCOMPARE(found[0].artist, QStringLiteral("周杰伦"));
        QCOMPARE(found[0].plugin, QStringLiteral("Navidrome API"));
        QCOMPARE(found[0].lyric, expected);
    }

    // Navidrome 0.55 and later leave out false, zero and empty values.
    void readsTheNewerShapes()
    {
        // Set again here so that the newer shapes are also read in the round that started with the
        // 0.49 model.
        fake->setModel(NavidromeModel::current);
        signIn();
        QJsonObject unstarredAlbum = album("a1");
        // A blank name and id must lead to an empty artist list, not to one artist without a name.
        unstarredAlbum["artist"] = "";
        unstarredAlbum["artistId"] = "";
        fake->list("api/song", QJsonArray{song("s1")}, 1);
        fake->list("api/album", QJsonArray{unstarredAlbum}, 1);
        fake->list("api/artist", QJsonArray{QJsonObject{{"id", "r1"}, {"name", "New"}, {"albumCount", 0},
                                                        {"songCount", 0}, {"size", 0}, {"starred", false}}}, 1);
        const auto songs = runTask(client->getSongs(SongQuery{}));
        QCOMPARE(songs.items.size(), 1);
        QVERIFY(!songs.items[0].starred);
        const auto albums = runTask(client->getAlbums(AlbumQuery{}));
        QCOMPARE(albums.items.size(), 1);
        QVERIFY(albums.items[0].artists.isEmpty());
        const auto artists = runTask(client->getArtists());
        QCOMPARE(artists.items.size(), 1);
        QCOMPARE(artists.items[0].albumCount, 0);
        // Zero has to come back as 0.0 and not as a missing value, although a server of this shape
        // may leave it out.
        QCOMPARE(artists.items[0].size, std::optional<double>(0.0));

        fake->native("GET", "api/artist/r1", FakeReply::json(QJsonDocument(artist("r1"))));
        fake->subsonic("getArtistInfo", {{"artistInfo", QJsonObject{{"similarArtist", QJsonArray{QJsonObject{
                                                                         {"id", "r2"}, {"name", "Air"}, {"albumCount", 0}}}}}}});
        const auto info = runTask(client->getArtistInfo(QStringLiteral("r1")));
        QVERIFY(info);
        QCOMPARE(info->similarArtists->size(), size_t(1));
        QVERIFY(!fake->requests("api/artist/r1").isEmpty());
    }

    void subsonicApiReads()
    {
        signIn();
        fake->subsonic("getGenres", {{"genres", QJsonObject{{"genre", QJsonArray{QJsonObject{{"value", "Jazz"}, {"songCount", 4}, {"albumCount", 1}}}}}}});
        QCOMPARE(runTask(client->getGenres()).size(), 1);
        // Registering an endpoint again replaces its earlier reply. An object without the inner
        // array must be read as an empty list and not as an error; the similar songs below follow
        // the same rule.
        fake->subsonic("getGenres", {{"genres", QJsonObject{}}});
        QVERIFY(runTask(client->getGenres()).isEmpty());
        fake->subsonic("getSimilarSongs", {{"similarSongs", QJsonObject{}}});
        QVERIFY(runTask(client->getSimilarSongs(QStringLiteral("s1"))).isEmpty());

        fake->native("GET", "api/artist/r1", FakeReply::json(QJsonDocument(artist("r1"))));
        fake->subsonic("getArtistInfo", {{"artistInfo", QJsonObject{{"biography", "bio"},
                                                                    {"similarArtist", QJsonArray{QJsonObject{{"id", "r2"}, {"name", "Air"}, {"albumCount", 1}}}}}}});
        // The result joins two replies: the name comes from the native artist record, the
        // biography and the similar artists from the Subsonic reply.
        const auto info = runTask(client->getArtistInfo(QStringLiteral("r1")));
        QVERIFY(info);
        QCOMPARE(info->name, QStringLiteral("Zoë"));
        QCOMPARE(info->biography, std::optional<QString>("bio"));
        QCOMPARE(info->similarArtists->size(), size_t(1));
    }

    void failedSubsonicEnvelopeIsAnError_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("typeIndex");
        // The enum travels through the table as an int, which needs no meta-type declaration, and
        // the test casts it back.
        QTest::newRow("wrong password") << 40 << int(MSExceptionType::invalidUsernameOrPassword);
        QTest::newRow("not found") << 70 << int(MSExceptionType::serverError);
    }

    void failedSubsonicEnvelopeIsAnError()
    {
        QFETCH(int, code);
        QFETCH(int, typeIndex);
        const auto type = MSExceptionType(typeIndex);
        signIn();
        // Subsonic reports a failure inside the reply body. A read and an edit are both tried, as
        // both have to turn that into a typed error: code 40 means wrong credentials, while 70
        // falls under the general server error and keeps its number in the text SU_70.
        fake->subsonicFail("getGenres", code, "nope");
        fake->subsonicFail("star", code, "nope");
        const auto read = errorOf([&] { runTask(client->getGenres()); });
        QVERIFY(read);
        QCOMPARE(read->type, type);
        const auto edit = errorOf([&] { runTask(client->star(StarTarget{QStringLiteral("s1"), {}, {}})); });
        QVERIFY(edit);
        QCOMPARE(edit->type, type);
        if (type == MSExceptionType::serverError)
            QCOMPARE(edit->code, QStringLiteral("SU_70"));
    }

    void searchIsThreeCompleteLists()
    {
        signIn();
        fake->list("api/song", QJsonArray{song("s1"), song("s2")}, 2);
        fake->list("api/album", QJsonArray{album("a1")}, 1);
        fake->list("api/artist", QJsonArray{artist("r1")}, 1);
        const SearchResult found = runTask(client->serverSearch(QStringLiteral("love")));
        QCOMPARE(found.songs.size(), 2);
        QCOMPARE(found.albums.size(), 1);
        QCOMPARE(found.artists.size(), 1);
        // A range of 0 to 0 is how the search asks for complete lists. The search word is sent as
        // title for songs but as name for albums and artists.
        QCOMPARE(fake->requests("api/song").value(0).rawQuery, QByteArray("_end=0&_order=ASC&_sort=title&_start=0&title=love"));
        QCOMPARE(fake->requests("api/album").value(0).rawQuery, QByteArray("_start=0&_end=0&_order=ASC&_sort=name&name=love"));
        QCOMPARE(fake->requests("api/artist").value(0).rawQuery, QByteArray("_end=0&_order=ASC&_sort=name&_start=0&name=love"));
        QCOMPARE(fake->requests().size(), 4); // the sign-in and three lists
    }
};

QTEST_GUILESS_MAIN(TestNavidromeService)
#include "tst_navidrome_service.moc"
