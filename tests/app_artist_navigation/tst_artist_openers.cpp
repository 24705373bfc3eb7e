/*
 * Drives openArtistPage and openAlbumArtistPage and checks which artist is looked up, which route
 * is pushed and whether the player is closed. init replaces the global hooks with ones that write
 * to pushed and closedPlayer, so navigation is recorded instead of carried out, and cleanup puts
 * the old hooks back. Songs come from the rows init saves, artists from the names a test gives to
 * ArtistService. One test swaps that stub for a NavidromeService on a fake server, so its album is
 * first read from a server's answer.
 */
#include "app/artist_navigation/artist_openers.h"
#include "app/router/app_router.h"
#include "app/router/route_queries.h"
#include "base/logging.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "database/song_store.h"
#include "fakes/navidrome/fake_navidrome_server.h"
#include "model/pinyin.h"
#include "server/subsonic/navidrome_service.h"
#include "model/app_localizations.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QTest>
#include <QUrlQuery>

// QTest::addColumn and QFETCH carry values through the meta-type system, which must know the enum.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(velorin::test::NavidromeModel)

using namespace velorin;
using namespace velorin::test;

namespace {

// Knows the artists it is given, by id; notes what it is asked.
class ArtistService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    // Holds the ids in call order, unknown ones included. Tests compare the whole list, so a
    // needless second lookup would fail them.
    QStringList asked;
    QHash<QString, QString> names; // id -> name; an id without an entry is unknown
    QCoro::Task<std::optional<Artist>> getArtistInfo(QString id) override
    {
        asked << id;
        // Tests for the entry, not for its text: an artist stored with an empty name is known to
        // the server but unnamed, which is a different case from an unknown one.
        if (!names.contains(id))
            co_return std::nullopt;
        Artist artist;
        artist.serverType = QStringLiteral("0");
        artist.serverId = QStringLiteral("S1");
        artist.sectionId = QStringLiteral("default");
        artist.itemId = id;
        artist.name = names.value(id);
        artist.albumCount = 2;
        co_return artist;
    }
};

// Names and ids are parallel lists: the id at an index belongs to the name at the same index.
Song songWith(const QString& id, QStringList albumArtists, QStringList albumArtistIds, QStringList artists,
              QStringList artistIds)
{
    Song song = fixtureSong(id);
    song.albumArtists = std::move(albumArtists);
    song.albumArtistIds = std::move(albumArtistIds);
    song.artists = std::move(artists);
    song.artistIds = std::move(artistIds);
    return song;
}

// Gives the message of the last row, or an empty text when there are no rows, so that a comparison
// fails instead of reading an invalid index.
QString lastErrorToast()
{
    NotificationList* list = ToastCenter::instance().notifications();
    return list->rowCount() == 0 ? QString()
                                 : list->data(list->index(list->rowCount() - 1), NotificationList::MessageRole).toString();
}

} // namespace

class TestArtistOpeners : public QObject {
    Q_OBJECT

    std::unique_ptr<DatabaseFixture> db;
    std::unique_ptr<CurrentServerFixture> server;
    ArtistOpenerHooks saved;
    QStringList pushed;
    int closedPlayer = 0;

    // The cast holds only for the fixture init builds. Once opensTheArtistOfANavidromeAlbum has
    // put a NavidromeService in its place, this must not be called.
    ArtistService& client() { return static_cast<ArtistService&>(*server->client()); }

    QVariantMap queryOf(const QString& location) const
    {
        QVariantMap map;
        // Decoded in full, so a name sent as "Zo%C3%AB" compares equal to "Zoë". Tests read a key
        // that is absent as an empty text.
        for (const auto& [key, value] : QUrlQuery(QUrl(location)).queryItems(QUrl::FullyDecoded))
            map.insert(key, value);
        return map;
    }

private slots:
    void init()
    {
        // Fixed because refusalsAreLoggedOrShown compares a toast with its English text.
        setAppLocale(QLocale(QLocale::English));
        db = std::make_unique<DatabaseFixture>();
        // One song for each step of the choice: s1 has album artists and artists, s2 has artists
        // only, s3 has neither.
        runTask(saveSongs({SongRow::fromServer(songWith("s1", {"A", "B"}, {"ida", "idb"}, {"C"}, {"idc"})),
                           SongRow::fromServer(songWith("s2", {}, {}, {"C", "D"}, {"idc", "idd"})),
                           SongRow::fromServer(songWith("s3", {}, {}, {}, {}))}));
        server = std::make_unique<CurrentServerFixture>([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<ArtistService>(MusicServerType::subsonic, config, http);
        });
        // A copy taken before the hooks are overwritten, as artistOpenerHooks() refers to state
        // that outlives the test.
        saved = artistOpenerHooks();
        pushed.clear();
        closedPlayer = 0;
        // The lambdas write to this object's members, which is why cleanup must put the saved
        // hooks back. The first hook answers true throughout, and the song test expects isDark to
        // read true.
        artistOpenerHooks() = ArtistOpenerHooks{[] { return true; }, [this](const QString& l) { pushed << l; },
                                                [this] { ++closedPlayer; }};
    }

    void cleanup()
    {
        artistOpenerHooks() = saved;
        // The server goes before the database, the reverse of the order in init.
        server.reset();
        db.reset();
    }

    void opensTheSongsFirstArtist_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("artistId");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("shownName");
        // The song also lists artist C with idc; the album artist's ida must win.
        QTest::newRow("album artist first") << "s1" << "ida" << "A" << "A";
        QTest::newRow("first artist without album artists") << "s2" << "idc" << "C" << "C";
        // The song has no ids to choose from, so the test registers "Various" under the empty id
        // and expects the lookup to use it.
        QTest::newRow("no artist: the empty id") << "s3" << "" << "Various" << "Various";
        // The artist is found but has no name, so the title falls back to the song's album
        // artists, A and B joined as A/B.
        QTest::newRow("artist without a name: the album artists") << "s1" << "ida" << "" << "A/B";
    }

    void opensTheSongsFirstArtist()
    {
        QFETCH(QString, song);
        QFETCH(QString, artistId);
        QFETCH(QString, serverName);
        QFETCH(QString, shownName);
        // Has to precede the call: for an id without an entry the stub answers nullopt, and the
        // opener then shows an error instead of a page.
        client().names.insert(artistId, serverName);
        runTask(openArtistPage(song));
        QCOMPARE(client().asked, QStringList{artistId});
        QCOMPARE(pushed.size(), 1);
        QVERIFY(pushed[0].startsWith("/artist_info?"));
        const QVariantMap query = queryOf(pushed[0]);
        QCOMPARE(query.value("name").toString(), shownName);
        QCOMPARE(query.value("item_id").toString(), artistId);
        // no cover: the palette keys go without colours, and the dark theme is told
        QCOMPARE(query.value("isDark").toString(), QStringLiteral("true"));
        QCOMPARE(query.value("backgroundColor").toString(), QString());
        QCOMPARE(closedPlayer, 1);
        QVERIFY(!ToastCenter::instance().loadingShown());
    }

    // An album card's artist link: the album's first artist, named by all of them when the
    // server's record has no name; an album without artists opens nothing.
    void opensTheAlbumsFirstArtist_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("artistIds");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("opened");
        QTest::newRow("one artist") << QStringList{"A"} << QStringList{"ida"} << "A" << "A" << true;
        QTest::newRow("unnamed on the server") << QStringList{"A", "B"} << QStringList{"ida", "idb"} << "" << "A/B" << true;
        QTest::newRow("no artist") << QStringList{} << QStringList{} << "" << "" << false;
    }
    void opensTheAlbumsFirstArtist()
    {
        QFETCH(QStringList, artists);
        QFETCH(QStringList, artistIds);
        QFETCH(QString, serverName);
        QFETCH(QString, shownName);
        QFETCH(bool, opened);
        // The row without artists has no id to register, and first() must not be called on an
        // empty list.
        if (!artistIds.isEmpty())
            client().names.insert(artistIds.first(), serverName);
        Album album;
        album.id = QStringLiteral("al1");
        album.artists = artists;
        album.artistIds = artistIds;
        runTask(openAlbumArtistPage(album));
        // A mismatch makes QCOMPARE return from the test, so pushed[0] is read below only when it
        // exists.
        QCOMPARE(pushed.size(), opened ? 1 : 0);
        if (!opened)
            return;
        QCOMPARE(client().asked, QStringList{artistIds.first()});
        const QVariantMap query = queryOf(pushed[0]);
        QCOMPARE(query.value("item_id").toString(), artistIds.first());
        QCOMPARE(query.value("name").toString(), shownName);
    }

    // An album as a Navidrome server lists it opens its artist, whether the server names the
    // album's artist (0.49) or only its album artist or the artists it credits (0.55 and later).
    void opensTheArtistOfANavidromeAlbum_data()
    {
        QTest::addColumn<NavidromeModel>("model");
        QTest::addColumn<QJsonObject>("credits");
        const QJsonObject named{{"artist", "Zoë"}, {"artistId", "idz"}};
        const QJsonObject onlyCredited{{"artist", "Zoë"}, {"artistId", "idz"}, {"albumArtist", ""}, {"albumArtistId", ""}};
        // Two server models by two forms of credits make four rows, and the same artist, idz, is
        // expected from each.
        for (const auto& [name, model] : {std::pair{"0.49", NavidromeModel::v0_49}, std::pair{"current", NavidromeModel::current}}) {
            QTest::addRow("%s, album artist", name) << model << named;
            QTest::addRow("%s, credited artists only", name) << model << onlyCredited;
        }
    }
    void opensTheArtistOfANavidromeAlbum()
    {
        QFETCH(NavidromeModel, model);
        QFETCH(QJsonObject, credits);
        FakeNavidromeServer fake(QStringLiteral("ann"), QStringLiteral("pw"));
        fake.setModel(model);
        // Taken down first because make_unique would otherwise build the second fixture while the
        // stub's still exists.
        server.reset();
        server = std::make_unique<CurrentServerFixture>(
            [](ServerConfig& config, HttpClient* http) { return std::make_shared<NavidromeService>(config, http); },
            CurrentServerFixture::Server{fake.baseUrl(), QStringLiteral("pw")});
        QJsonObject album{{"id", "al1"}, {"name", "Album"}, {"songCount", 2}, {"starred", false}};
        // The row's credits join the common fields, so the albums of the four rows differ in
        // nothing else.
        for (auto it = credits.begin(); it != credits.end(); ++it)
            album.insert(it.key(), it.value());
        fake.list("api/album", QJsonArray{album}, 1);
        fake.native("GET", "api/artist/idz",
                    FakeReply::json(QJsonDocument(QJsonObject{{"id", "idz"}, {"name", "Zoë"}, {"albumCount", 1}})));
        fake.subsonic("getArtistInfo", {{"artistInfo", QJsonObject{}}});

        QVERIFY(runTask(server->client()->login()));
        const PagedResult<Album> albums = runTask(server->client()->getAlbums(AlbumQuery{}));
        QCOMPARE(albums.items.size(), 1u);
        QCOMPARE(albums.items[0].artists, QStringList{"Zoë"});
        // Recomputed with pinyinSortKey, so the test does not depend on what the key looks like.
        QCOMPARE(albums.items[0].artistAlpha, pinyinSortKey(u"Zoë"));
        runTask(openAlbumArtistPage(albums.items[0]));
        QCOMPARE(pushed.size(), 1);
        const QVariantMap query = queryOf(pushed[0]);
        QCOMPARE(query.value("item_id").toString(), QStringLiteral("idz"));
        QCOMPARE(query.value("name").toString(), QStringLiteral("Zoë"));
        // (The artist's cover is fetched with the sign-in's headers, which the fake notes on its
        // own; only what the album and the artist were asked counts here.)
        const QStringList problems = fake.problems().filter(QRegularExpression(QStringLiteral("^GET /(api/|rest/getArtistInfo)")));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void refusalsAreLoggedOrShown()
    {
        LogCapture log;
        // init saves no song with this id, so the refusal comes from the song lookup and is
        // expected in the log.
        runTask(openArtistPage(QStringLiteral("unknown")));
        QVERIFY(log.contains(QStringLiteral("找不到当前歌曲，禁止跳转歌手页面")));

        // the server does not know the artist
        runTask(openArtistPage(QStringLiteral("s1")));
        // No name was registered in this test, so the stub answers nullopt for ida and the failure
        // is shown to the user as a toast.
        QCOMPARE(lastErrorToast(), QStringLiteral("Failed to get artist info"));
        QVERIFY(!ToastCenter::instance().loadingShown());

        // no current server and no playing song
        server.reset();
        runTask(openArtistPage(QStringLiteral("s1")));
        runTask(openArtistPage());
        // The call with a song id but no server and the one with neither log the same line, hence
        // 2. The checks after it cover all four refused calls: no page was pushed and the player
        // was never closed.
        QCOMPARE(log.count(QStringLiteral("当前歌曲不存在，禁止跳转歌手页面")), 2);
        QVERIFY(pushed.isEmpty());
        QCOMPARE(closedPlayer, 0);
    }
};

QTEST_MAIN(TestArtistOpeners)
#include "tst_artist_openers.moc"
