/*
 * Checks the Subsonic client against a live Supysonic server. One server with three songs on two
 * albums is started for the whole run, and the tests share it and one client. Qt Test runs the
 * slots in the order they are declared, so the sign-in test comes first, while the credentials are
 * still untouched. Ids are looked up afresh by album title because the server assigns them. The
 * tests that add a star or a playlist take it away again, so that later lists stay predictable.
 */
#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "supysonic_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Lets a Sort travel in a QVariant, which the data table of everyAlbumSortLists needs.
Q_DECLARE_METATYPE(velorin::Sort)

namespace {

const QString kUser = QStringLiteral("ann");
// Outside ASCII: the legacy hex form must carry its UTF-8 bytes.
const QString kPassword = QStringLiteral("pä ss&wörd 夏");

QStringList namesOf(const QList<Artist>& artists)
{
    QStringList names;
    for (const Artist& artist : artists)
        names.append(artist.name);
    return names;
}

// Keeps the order of the albums, which the check of the year sort depends on.
QStringList titlesOf(const QList<Album>& albums)
{
    QStringList titles;
    for (const Album& album : albums)
        titles.append(album.title);
    return titles;
}

// Gives a copy of the first album with exactly this title, or nullopt. Callers verify the result
// before they dereference it.
std::optional<Album> albumNamed(const QList<Album>& albums, const QString& title)
{
    for (const Album& album : albums)
        if (album.title == title)
            return album;
    return std::nullopt;
}

} // namespace

// QObject has to be the first base class, as moc requires.
class TestSupysonic : public QObject, FamilyClientFixture<SubsonicService> {
    Q_OBJECT

    std::unique_ptr<SupysonicServer> supysonic;

    // A page of 50 holds the whole library at once. Ascending by title puts Café Noir before 夏天的风,
    // an order that listsArtistsAlbumsAndSongs compares exactly.
    QList<Album> allAlbums()
    {
        AlbumQuery query;
        query.pageSize = 50;
        query.sortOptions = {SortOption{Sort::title, false}};
        return runTask(client->getAlbums(query)).items;
    }

private slots:
    // The counts, years and titles in the tests below rest on this library. If the server does not
    // start, Qt Test runs none of the test functions.
    void initTestCase()
    {
        supysonic = std::make_unique<SupysonicServer>();
        // The folder names are plain ASCII while the tags are not, so a name like Zoë in a result
        // can only come from the tags. The first album has two songs, the year 1999 and a cover;
        // the second has one song, the year 2004 and no cover.
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("Zoe/Cafe/01.mp3"), QStringLiteral("Été"), QStringLiteral("Zoë"), QStringLiteral("Café Noir"), 1, 1999, true},
            {QStringLiteral("Zoe/Cafe/02.mp3"), QStringLiteral("Hiver"), QStringLiteral("Zoë"), QStringLiteral("Café Noir"), 2, 1999, true},
            {QStringLiteral("Zhou/Summer/01.mp3"), QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("夏天的风"), 1, 2004},
        };
        QVERIFY2(supysonic->start(tracks, kUser, kPassword), qPrintable(supysonic->error()));
        openClient(supysonic->baseUrl(), kUser, kPassword);
    }

    // The client is closed while the server still runs. Resetting the pointer then stops the
    // process and removes its folder.
    void cleanupTestCase()
    {
        closeClient();
        supysonic.reset();
    }

    // The flag is off before login() and on after it, which shows that login() itself changed to
    // the password form. The first check only holds while nothing has signed in yet, so this test
    // has to stay ahead of the others.
    void signInFallsBackToThePasswordForm()
    {
        QVERIFY(!fixture->credentials().legacyAuth);
        QVERIFY(runTask(client->login(), 20000));
        QVERIFY(client->isConnected());
        QVERIFY(fixture->credentials().legacyAuth);
        // The password form with its non-ASCII characters is accepted request after request.
        QVERIFY(!runTask(client->getArtists()).items.isEmpty());
    }

    // The empty search query is "every song" to this server (it has no scan count without its daemon).
    void allSongsListHoldsEverySong()
    {
        SongQuery everything;
        everything.pageSize = 50;
        const auto songs = runTask(client->getSongs(everything));
        QCOMPARE(songs.items.size(), 3);
        // The three songs fit on the first page, so the second must be empty. A client that
        // ignored the page number would return them again.
        everything.page = 2;
        QVERIFY(runTask(client->getSongs(everything)).items.isEmpty());
    }

    // Each row is one sort with its direction, and the last column tells how strictly the result
    // is judged.
    void everyAlbumSortLists_data()
    {
        QTest::addColumn<Sort>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("all");  // false: a list of what was played, maybe none yet
        QTest::newRow("recently added") << Sort::recentAdd << true << true;
        QTest::newRow("title") << Sort::title << false << true;
        QTest::newRow("album") << Sort::album << false << true;
        QTest::newRow("artist") << Sort::artist << false << true;
        QTest::newRow("year, newest first") << Sort::productionYear << true << true;
        QTest::newRow("year, oldest first") << Sort::productionYear << false << true;
        QTest::newRow("rating, a list this server lacks") << Sort::rating << true << true;
        QTest::newRow("star time") << Sort::starTime << true << true;
        QTest::newRow("id") << Sort::id << false << true;
        QTest::newRow("random") << Sort::random << false << true;
        // Both albums are expected here although nothing has been played at this point; the next
        // row also accepts an empty or partial list.
        QTest::newRow("often played") << Sort::oftenPlay << true << true;
        QTest::newRow("recently played") << Sort::recentPlay << true << false;
    }
    void everyAlbumSortLists()
    {
        QFETCH(Sort, sort);
        QFETCH(bool, descending);
        QFETCH(bool, all);
        AlbumQuery query;
        query.pageSize = 50;
        query.sortOptions = {SortOption{sort, descending}};
        QStringList titles = titlesOf(runTask(client->getAlbums(query)).items);
        // Only the year sort has its order checked: 1999 and 2004 put 夏天的风 first when descending
        // and Café Noir first when ascending. This must come before the sort below, which discards
        // the server's order.
        if (sort == Sort::productionYear) {
            const QStringList byYear = descending ? QStringList{QStringLiteral("夏天的风"), QStringLiteral("Café Noir")}
                                                  : QStringList{QStringLiteral("Café Noir"), QStringLiteral("夏天的风")};
            QCOMPARE(titles, byYear);
        }
        // For the other sorts only the contents count, so the titles are put into a fixed order
        // first. That also makes the random list comparable. The comparison goes by code unit,
        // which places the Latin C before 夏.
        titles.sort();
        if (all)
            QCOMPARE(titles, (QStringList{QStringLiteral("Café Noir"), QStringLiteral("夏天的风")}));
        else
            QVERIFY(titles.size() <= 2);
    }

    // This server has no artist info, top songs or similar songs: the details still open.
    void artistDetailsWithoutTheMethodsItLacks()
    {
        // Has to exist before the first request, so that the messages counted at the end are
        // captured.
        LogCapture logs;
        const auto zoe = albumNamed(allAlbums(), QStringLiteral("Café Noir"));
        QVERIFY(zoe);
        // value(0) gives an empty id for an album without artists, so the next check fails cleanly
        // instead of reading past the end of the list.
        const QString artistId = zoe->artistIds.value(0);
        QVERIFY(!artistId.isEmpty());
        const auto artist = runTask(client->getArtistInfo(artistId));
        QVERIFY(artist);
        QCOMPARE(artist->name, QStringLiteral("Zoë"));
        QCOMPARE(artist->albumCount, 1);
        // A query with only an artist set is what makes the client ask for top songs, as the
        // second log check confirms.
        SongQuery top;
        top.artistId = artistId;
        QVERIFY(runTask(client->getSongs(top)).items.isEmpty());
        const Song song = runTask(client->getAlbumSongs(zoe->id, 20)).items.value(0);
        QVERIFY(runTask(client->getSimilarSongs(song.id)).isEmpty());
        // Asked a second time on purpose: the count of 1 below fails if the client logs the
        // lacking method again on each call.
        runTask(client->getArtistInfo(artistId));
        QCOMPARE(logs.count(QStringLiteral("has no getArtistInfo2"), true), 1);
        QCOMPARE(logs.count(QStringLiteral("has no getTopSongs"), true), 1);
    }

    // The album's cover is the server's own cover id (its folder here), which the server serves.
    void coversShow()
    {
        const auto cafe = albumNamed(allAlbums(), QStringLiteral("Café Noir"));
        QVERIFY(cafe);
        // If the two ids were equal, the fetch below could not show that the cover id is the one
        // that works.
        QVERIFY(cafe->coverArtId != cafe->id);
        const auto plain = createPlainHttpClient();
        // Only the URL is handed over, with no credentials beside it, so the cover address has to
        // carry the sign-in itself.
        const auto fetch = [&](const QString& url) {
            HttpRequestOptions request;
            request.url = QUrl(url);
            request.responseType = ResponseType::bytes;
            return runTask(plain->send(request), 20000);
        };
        // Without a cover address value(0) gives an empty URL, and the request fails the test
        // instead of an out-of-range access.
        const HttpResponse album = fetch(client->coverUrl(cafe->id, cafe->title, {}, cafe->coverArtId, CoverType::album).value(0));
        QCOMPARE(album.status, 200);
        // Status 200 alone proves little, since a Subsonic error arrives with the same status as a
        // text envelope. On failure the first 200 bytes of the body show that error.
        QVERIFY2(album.header("content-type").startsWith("image/"), album.body.left(200).constData());
        const Song song = runTask(client->getAlbumSongs(cafe->id, 20)).items.value(0);
        // The cover id of a song is optional, so it is checked before it is dereferenced below.
        QVERIFY(song.coverArtId);
        const HttpResponse ofSong = fetch(client->coverUrl(song.id, {}, {}, *song.coverArtId, CoverType::song).value(0));
        QCOMPARE(ofSong.status, 200);
        QVERIFY(ofSong.header("content-type").startsWith("image/"));
    }

    void listsArtistsAlbumsAndSongs()
    {
        const auto artists = runTask(client->getArtists());
        QCOMPARE(artists.pageSize, 0);
        QVERIFY2(namesOf(artists.items).contains(QStringLiteral("Zoë")), qPrintable(namesOf(artists.items).join(u',')));
        QVERIFY(namesOf(artists.items).contains(QStringLiteral("周杰伦")));

        const QList<Album> albums = allAlbums();
        QCOMPARE(titlesOf(albums), (QStringList{QStringLiteral("Café Noir"), QStringLiteral("夏天的风")}));
        const auto cafe = albumNamed(albums, QStringLiteral("Café Noir"));
        QVERIFY(cafe);
        // Times come without a zone and are read as local time.
        QVERIFY(cafe->createdTime.isValid());
        // The files were scanned moments ago in initTestCase, so the time must lie close to now.
        // On a machine several hours away from UTC, reading it in the wrong zone would miss the
        // limit of one hour; on a machine set to UTC the two readings agree.
        QVERIFY(qAbs(cafe->createdTime.secsTo(QDateTime::currentDateTime())) < 3600);

        const auto songs = runTask(client->getAlbumSongs(cafe->id, 20));
        QCOMPARE(songs.items.size(), 2);
        // The songs must come in track order: Été is tagged as track 1 and Hiver as track 2.
        QCOMPARE(songs.items[0].title, QStringLiteral("Été"));
        QCOMPARE(songs.items[0].artists, QStringList{QStringLiteral("Zoë")});
        const auto song = runTask(client->getSong(songs.items[1].id));
        QVERIFY(song);
        QCOMPARE(song->title, QStringLiteral("Hiver"));
        QCOMPARE(song->album, QStringLiteral("Café Noir"));

        AlbumQuery albumsOfArtist;
        // The artist id is taken from a song, which shows that ids from song entries also work in
        // an album query.
        albumsOfArtist.artistId = songs.items[0].artistIds.value(0);
        QCOMPARE(titlesOf(runTask(client->getAlbums(albumsOfArtist)).items), QStringList{QStringLiteral("Café Noir")});
    }

    void searches()
    {
        // Both searches use only the beginning of a title outside ASCII: 夏天 must find the album
        // 夏天的风, and 晴 below the song 晴天.
        const SearchResult summer = runTask(client->serverSearch(QStringLiteral("夏天")));
        QCOMPARE(titlesOf(summer.albums), QStringList{QStringLiteral("夏天的风")});
        SongQuery byTitle;
        byTitle.pageSize = 10;
        byTitle.searchText = QStringLiteral("晴");
        const auto songs = runTask(client->getSongs(byTitle));
        QCOMPARE(songs.items.size(), 1);
        QCOMPARE(songs.items[0].album, QStringLiteral("夏天的风"));
    }

    void streamsTheStoredFile()
    {
        const auto cafe = albumNamed(allAlbums(), QStringLiteral("Café Noir"));
        QVERIFY(cafe);
        const Song song = runTask(client->getAlbumSongs(cafe->id, 20)).items.value(0);
        // The same path as in the track list of initTestCase; this file is the reference for the
        // streamed bytes.
        QFile stored(QDir(supysonic->libraryPath()).filePath(QStringLiteral("Zoe/Cafe/01.mp3")));
        QVERIFY(stored.open(QIODevice::ReadOnly));

        // The stream URL as the player gets it; the answer is audio, so no envelope check.
        HttpRequestOptions request;
        request.url = QUrl(client->streamUrl(song.id, AudioFormat::origin, std::nullopt, AudioQuality::origin));
        // In the Subsonic API, raw asks for the file without transcoding. Only then can the answer
        // match the stored file byte for byte.
        QCOMPARE(QUrlQuery(request.url).queryItemValue(QStringLiteral("format")), QStringLiteral("raw"));
        request.responseType = ResponseType::bytes;
        const auto plain = createPlainHttpClient();
        const HttpResponse answer = runTask(plain->send(request), 20000);
        QCOMPARE(answer.status, 200);
        // The sizes come first because QCOMPARE prints both numbers, while the comparison of the
        // contents only says that they differ.
        QCOMPARE(answer.body.size(), stored.size());
        QVERIFY(answer.body == stored.readAll());
    }

    // The star is set and removed again, so the favourites end up empty. The rating and the
    // reported play remain on the server for the tests that follow.
    void starsRatesAndScrobbles()
    {
        const auto summer = albumNamed(allAlbums(), QStringLiteral("夏天的风"));
        QVERIFY(summer);
        const Song song = runTask(client->getAlbumSongs(summer->id, 20)).items.value(0);
        QVERIFY(runTask(client->star(StarTarget{song.id, {}, {}})));
        SongQuery starred;
        starred.favourite = true;
        const auto favourites = runTask(client->getSongs(starred));
        QCOMPARE(favourites.items.size(), 1);
        QCOMPARE(favourites.items[0].id, song.id);
        QVERIFY(favourites.items[0].starred);
        // The same query that found the song above must come back empty once the star is gone.
        QVERIFY(runTask(client->unstar(StarTarget{song.id, {}, {}})));
        QVERIFY(runTask(client->getSongs(starred)).items.isEmpty());

        QVERIFY(runTask(client->setRating(4, RatingTarget{song.id, {}, {}})));
        runTask(client->scrobble(song.id, true, QDateTime::currentMSecsSinceEpoch()));
    }

    // Follows one playlist through creation, adding, removing, renaming and deletion, and reads it
    // back from the server after each change to its entries or name.
    void editsAPlaylist()
    {
        const auto cafe = albumNamed(allAlbums(), QStringLiteral("Café Noir"));
        QVERIFY(cafe);
        const auto songs = runTask(client->getAlbumSongs(cafe->id, 20)).items;
        QCOMPARE(songs.size(), 2);

        // This server answers the creation with an empty envelope: the id is found by time and name.
        const auto id = runTask(client->createPlaylist(QStringLiteral("Road & trip")));
        QVERIFY(id);
        PlaylistUpdate add;
        // The first song is added twice, because a playlist may hold a song more than once. The
        // result is three entries: first, second, first.
        add.songIdsToAdd = {songs[0].id, songs[1].id, songs[0].id};
        QVERIFY(runTask(client->updatePlaylist(*id, add)));
        auto entries = runTask(client->getPlaylistSongs(*id, 1, 0, {}));
        QCOMPARE(entries.items.size(), 3);

        PlaylistUpdate remove;
        // Entries are named by their position, counted from 0, and the positions refer to the list
        // before the change. Removing 0 and 2 from first, second, first leaves the second song.
        // Applied one after another, the removal of 0 would shift the rest and position 2 would no
        // longer exist.
        remove.itemIdsToRemove = {QStringLiteral("0"), QStringLiteral("2")};
        // The name changes in the same update as the removal, and its ampersand and characters
        // outside ASCII must survive the encoding of the request.
        remove.name = QStringLiteral("夏 & Café");
        QVERIFY(runTask(client->updatePlaylist(*id, remove)));
        entries = runTask(client->getPlaylistSongs(*id, 1, 0, {}));
        QCOMPARE(entries.items.size(), 1);
        QCOMPARE(entries.items[0].id, songs[1].id);
        QCOMPARE(runTask(client->getPlaylist(*id))->name, QStringLiteral("夏 & Café"));

        PlaylistUpdate rename;
        // An update with only a name must leave the entries alone, which the count of 1 below
        // confirms.
        rename.name = QStringLiteral("Renamed 夏");
        QVERIFY(runTask(client->updatePlaylist(*id, rename)));
        QCOMPARE(runTask(client->getPlaylist(*id))->name, QStringLiteral("Renamed 夏"));
        QCOMPARE(runTask(client->getPlaylistSongs(*id, 1, 0, {})).items.size(), 1);

        // This is the only playlist the tests create, so the server's list must be empty
        // afterwards. A test that left another one behind would break the check.
        QVERIFY(runTask(client->deletePlaylist(*id)));
        QVERIFY(runTask(client->getPlaylists()).items.isEmpty());
    }

    // The server reports a failure in the body of a successful HTTP answer, and the client has to
    // turn that into an exception. Code 70 is Subsonic's code for data that was not found, here
    // with the client's prefix SU_.
    void errorsArriveInsideHttp200()
    {
        std::optional<MSErrorInfo> info;
        try {
            // The id has the form of a UUID but belongs to no song, so the lookup itself fails and
            // not the reading of the id.
            runTask(client->getSong(QStringLiteral("00000000-0000-0000-0000-000000000000")));
        } catch (const std::exception& error) {
            // If nothing is thrown, or the exception carries no such information, info stays empty
            // and the check below fails.
            info = msErrorInfoOf(error);
        }
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::serverError);
        QCOMPARE(info->code, QStringLiteral("SU_70"));
    }
};

// Creates a QCoreApplication without a GUI, which provides the event handling that the network
// requests and the server process need.
QTEST_GUILESS_MAIN(TestSupysonic)
#include "tst_supysonic.moc"
