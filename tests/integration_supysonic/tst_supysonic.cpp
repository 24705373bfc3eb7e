#include "server/errors/relogin_interceptor.h"
#include "server/errors/server_request_error.h"
#include "supysonic_server.h"
#include "support/run_task.h"
#include "support/subsonic_client_fixture.h"

#include <QUrlQuery>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pa ss&word");

QStringList namesOf(const QList<Artist>& artists)
{
    QStringList names;
    for (const Artist& artist : artists)
        names.append(artist.name);
    return names;
}

QStringList titlesOf(const QList<Album>& albums)
{
    QStringList titles;
    for (const Album& album : albums)
        titles.append(album.title);
    return titles;
}

std::optional<Album> albumNamed(const QList<Album>& albums, const QString& title)
{
    for (const Album& album : albums)
        if (album.title == title)
            return album;
    return std::nullopt;
}

} // namespace

class TestSupysonic : public QObject, FamilyClientFixture<SubsonicService> {
    Q_OBJECT

    std::unique_ptr<SupysonicServer> supysonic;

    QList<Album> allAlbums()
    {
        AlbumQuery query;
        query.pageSize = 50;
        query.sortOptions = {SortOption{Sort::title, false}};
        return runTask(client->getAlbums(query)).items;
    }

private slots:
    void initTestCase()
    {
        supysonic = std::make_unique<SupysonicServer>();
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("Zoe/Cafe/01.mp3"), QStringLiteral("Été"), QStringLiteral("Zoë"), QStringLiteral("Café Noir"), 1},
            {QStringLiteral("Zoe/Cafe/02.mp3"), QStringLiteral("Hiver"), QStringLiteral("Zoë"), QStringLiteral("Café Noir"), 2},
            {QStringLiteral("Zhou/Summer/01.mp3"), QStringLiteral("晴天"), QStringLiteral("周杰伦"), QStringLiteral("夏天的风"), 1},
        };
        QVERIFY2(supysonic->start(tracks, kUser, kPassword), qPrintable(supysonic->error()));
        openClient(supysonic->baseUrl(), kUser, kPassword);
    }

    void cleanupTestCase()
    {
        closeClient();
        supysonic.reset();
    }

    void signInFallsBackToThePasswordForm()
    {
        QVERIFY(!fixture->credentials().legacyAuth);
        QVERIFY(runTask(client->login(), 20000));
        QVERIFY(client->isConnected());
        QVERIFY(fixture->credentials().legacyAuth);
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
        QVERIFY(qAbs(cafe->createdTime.secsTo(QDateTime::currentDateTime())) < 3600);

        const auto songs = runTask(client->getAlbumSongs(cafe->id, 20));
        QCOMPARE(songs.items.size(), 2);
        QCOMPARE(songs.items[0].title, QStringLiteral("Été"));
        QCOMPARE(songs.items[0].artists, QStringList{QStringLiteral("Zoë")});
        const auto song = runTask(client->getSong(songs.items[1].id));
        QVERIFY(song);
        QCOMPARE(song->title, QStringLiteral("Hiver"));
        QCOMPARE(song->album, QStringLiteral("Café Noir"));

        AlbumQuery albumsOfArtist;
        albumsOfArtist.artistId = songs.items[0].artistIds.value(0);
        QCOMPARE(titlesOf(runTask(client->getAlbums(albumsOfArtist)).items), QStringList{QStringLiteral("Café Noir")});
    }

    void searches()
    {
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
        QFile stored(QDir(supysonic->libraryPath()).filePath(QStringLiteral("Zoe/Cafe/01.mp3")));
        QVERIFY(stored.open(QIODevice::ReadOnly));

        // The stream URL as the player gets it; the answer is audio, so no envelope check.
        HttpRequestOptions request;
        request.url = QUrl(client->streamUrl(song.id, AudioFormat::origin, std::nullopt, AudioQuality::origin));
        QCOMPARE(QUrlQuery(request.url).queryItemValue(QStringLiteral("format")), QStringLiteral("raw"));
        request.responseType = ResponseType::bytes;
        const auto plain = createPlainHttpClient();
        const HttpResponse answer = runTask(plain->send(request), 20000);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body.size(), stored.size());
        QVERIFY(answer.body == stored.readAll());
    }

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
        QVERIFY(runTask(client->unstar(StarTarget{song.id, {}, {}})));
        QVERIFY(runTask(client->getSongs(starred)).items.isEmpty());

        QVERIFY(runTask(client->setRating(4, RatingTarget{song.id, {}, {}})));
        runTask(client->scrobble(song.id, true, QDateTime::currentMSecsSinceEpoch()));
    }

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
        add.songIdsToAdd = {songs[0].id, songs[1].id, songs[0].id};
        QVERIFY(runTask(client->updatePlaylist(*id, add)));
        auto entries = runTask(client->getPlaylistSongs(*id, 1, 0, {}));
        QCOMPARE(entries.items.size(), 3);

        PlaylistUpdate remove;
        remove.itemIdsToRemove = {QStringLiteral("0"), QStringLiteral("2")};
        remove.name = QStringLiteral("夏 & Café");
        QVERIFY(runTask(client->updatePlaylist(*id, remove)));
        entries = runTask(client->getPlaylistSongs(*id, 1, 0, {}));
        QCOMPARE(entries.items.size(), 1);
        QCOMPARE(entries.items[0].id, songs[1].id);
        QCOMPARE(runTask(client->getPlaylist(*id))->name, QStringLiteral("夏 & Café"));

        QVERIFY(runTask(client->deletePlaylist(*id)));
        QVERIFY(runTask(client->getPlaylists()).items.isEmpty());
    }

    void errorsArriveInsideHttp200()
    {
        std::optional<MSErrorInfo> info;
        try {
            runTask(client->getSong(QStringLiteral("00000000-0000-0000-0000-000000000000")));
        } catch (const std::exception& error) {
            info = msErrorInfoOf(error);
        }
        QVERIFY(info);
        QCOMPARE(info->type, MSExceptionType::serverError);
        QCOMPARE(info->code, QStringLiteral("SU_70"));
    }
};

QTEST_GUILESS_MAIN(TestSupysonic)
#include "tst_supysonic.moc"
