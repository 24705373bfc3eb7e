// Scrolling the albums page's grid of 8,000 albums from top to bottom on the offscreen platform,
// at 1000 x 700: the time of every frame (from one frame's swap to the next, a new frame asked
// for at once). The page runs over its real controller and loader; the album source answers
// from memory, so every page is loaded before the scroll starts and the frames measure the grid.
// Covers have no server to come from and show their placeholders.
//   bench_albums_grid [--runs N] [--albums N] [--step PX]
//   bench_albums_grid --profile DIR   writes a profile for screenshots (a server nothing answers
//                                     on, its albums and songs) under DIR and exits
#include "kit/command_line.h"
#include "kit/frame_runs.h"
#include "kit/scroll_options.h"

#include "database/schema.h"
#include "database/song_store.h"
#include "pages/albums/albums_page_controller.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "server/data/album_data.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>

#include <cstdio>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// Builds album `i` from its index alone, with no random part, so the screenshot profile and the
// scroll run show the same library. Ten albums in a row share an artist: albums 40 to 49 have
// `Artist 4` with the id `ar4`.
Album benchAlbum(int i)
{
    static const QStringList words{QStringLiteral("Blue"), QStringLiteral("Night"), QStringLiteral("River"),
                                   QStringLiteral("夜曲"), QStringLiteral("Échos"), QStringLiteral("Summer"),
                                   QStringLiteral("Glass"), QStringLiteral("北方")};
    Album a;
    a.serverType = QStringLiteral("subsonic");
    a.serverId = QStringLiteral("S1");
    a.sectionId = QStringLiteral("default");
    a.id = QStringLiteral("al%1").arg(i);
    // The second word moves on after eight albums, and the index at the end keeps the titles
    // distinct. Album 10 takes words 2 and 1, "River Night 10"; album 11 is "夜曲 Night 11".
    a.title = words.at(i % words.size()) + QLatin1Char(' ') + words.at((i / 8) % words.size()) + QStringLiteral(" %1").arg(i);
    a.artists = {QStringLiteral("Artist %1").arg(i / 10)};
    a.artistIds = {QStringLiteral("ar%1").arg(i / 10)};
    a.year = 1965 + i % 60;
    a.songCount = 12;
    a.duration = 12 * 240;
    // One hour apart, so no two albums tie on the added time. The index is widened before the
    // multiplication, since `i * 3600` in 32 bits would overflow from album 596,524 on.
    a.createdTime = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(i) * 3600);
    return a;
}

// One Subsonic server "S1" on a loopback port nothing answers on, `albums` albums and twelve
// songs of each of the first 200, some of them played.
void writeProfile(const QString& dir, int albums)
{
    // Has to run before the stores below are opened: on Linux Qt reads these variables when it
    // works out the standard folders, and without them the profile would land in the user's own
    // folders.
    for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                    std::pair("XDG_CACHE_HOME", "cache")}) {
        QDir(dir).mkpath(QString::fromLatin1(sub));
        qputenv(name, QDir(dir).filePath(QString::fromLatin1(sub)).toUtf8());
    }
    // the program's own folders under them
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    PreferenceStore::instance().open();
    test::runTask(SecretBox::instance().open());
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("bench-pass");
    // The id `S1` and the Subsonic type repeat what benchAlbum puts into the albums. Change one
    // without the other and the saved rows no longer belong to the configured server.
    auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9"), true}},
                                       {credentials}, ServerConfigOptions{QStringLiteral("S1")});
    MusicServiceConfig::Identity identity{"bench-device", "Velorin", "0.1.0", "bench", "Linux", "bench"};
    MusicServiceConfig config(identity, server->id(), {server});
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config.toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));
    PreferenceStore::instance().close();

    auto db = test::runTask(openDatabase(), 600000);
    // saveAlbums and saveSongs take no database argument, so the app-wide one is set before they
    // run and cleared again at the end.
    setAppDatabase(db);
    QList<AlbumRow> albumRows;
    QList<SongRow> songs;
    for (int i = 0; i < albums; ++i) {
        const Album album = benchAlbum(i);
        albumRows << AlbumRow::fromServer(album);
        // The album row is already in the list at this point, so albums from 200 on are saved with
        // no song rows behind their count of twelve. A library of 200 albums or more gets 200 * 12
        // = 2,400 songs.
        if (i >= 200)
            continue;
        for (int t = 0; t < 12; ++t) {
            Song s;
            s.serverType = album.serverType;
            s.serverId = album.serverId;
            s.sectionId = album.sectionId;
            s.id = QStringLiteral("so%1_%2").arg(i).arg(t);
            s.title = QStringLiteral("Track %1 of %2").arg(t + 1).arg(album.title);
            s.album = album.title;
            s.albumId = album.id;
            s.artists = album.artists;
            s.artistIds = album.artistIds;
            s.track = t + 1;
            s.year = int(album.year);
            s.duration = 180 + (i * 7 + t * 13) % 200;
            s.suffix = QStringLiteral("flac");
            s.path = QStringLiteral("/music/%1/%2.flac").arg(album.id, s.id);
            s.createTime = album.createdTime;
            // Twelve track indexes against a divisor of 17 give at most one played song an album,
            // and some albums none. Album 1 has it at t = 3 (31 + 3 = 34) with 3 + 1 = 4 plays;
            // album 4 would need t = 12 and has none.
            s.playCount = (i * 31 + t) % 17 == 0 ? 3 + i % 9 : 0;
            s.type = QStringLiteral("music");
            // Comes after the titles and artists are filled in and before the row is made, because
            // SongRow::fromServer takes the song as it stands.
            computeSongSortKeys(s);
            songs << SongRow::fromServer(s);
        }
    }
    test::runTask(saveAlbums(albumRows), 600000);
    test::runTask(saveSongs(songs), 600000);
    setAppDatabase(nullptr);
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_albums_grid [--runs N] [--step PX] [--albums N] [--profile DIR]\n"
    "  Scrolls the albums grid of a library of N albums (8000) top to bottom and prints the frame times.\n"
    VELORIN_SCROLL_USAGE
    "  --profile DIR  writes a screenshot profile with that library and exits\n";

int main(int argc, char** argv)
{
    bench::ScrollOptions scroll(60);
    int albums = 8000;
    QString profileDir;
    bench::CommandLine commandLine(kUsage);
    scroll.addTo(commandLine);
    commandLine.option("albums", &albums);
    commandLine.option("profile", &profileDir);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // Before QGuiApplication, whose constructor picks the platform plugin; a choice made after
    // that has no effect.
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);
    if (!profileDir.isEmpty()) {
        writeProfile(profileDir, albums);
        std::printf("profile written to %s\n", qPrintable(profileDir));
        return 0;
    }

    const velorin::test::TempAppFolder profile;
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    auto serverConfig = ServerConfig::create(MusicServerType::navidrome, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                             {credentials});
    std::shared_ptr<MusicService> server = std::make_shared<test::StubMusicService>(MusicServerType::navidrome, *serverConfig, nullptr);
    QList<AlbumRow> library;
    library.reserve(albums);
    for (int i = 0; i < albums; ++i)
        library << AlbumRow::fromServer(benchAlbum(i));

    AlbumsPageEnvironment env;
    env.loader.currentServer = [server] { return server; };
    // Serves pages of `library`, counted from 1: page 3 of 50 starts at row 100. A page past the
    // end has no rows, since `mid` clips to the list. The list is held by reference, so it has to
    // outlive the controller. The sort order asked for is not looked at; rows come in index order.
    env.loader.albums = [&library](std::shared_ptr<MusicService>, AlbumsOptions options) -> QCoro::Task<PagedResult<AlbumRow>> {
        const qsizetype first = (options.page - 1) * options.pageSize;
        co_return pageOf(library.mid(first, options.pageSize), library.size(), options.page, options.pageSize);
    };
    env.loader.serverAlbums = env.loader.albums;
    env.loader.albumSort = [] { return SortType::addTimeDesc; };
    env.menuContext = [] { return AlbumMenuContext{true, MusicServerType::navidrome, false, false, false}; };
    env.push = [](const QString&) {};
    env.currentYear = [] { return 2026; };
    AlbumsPageController controller(env);

    // Declared after the controller and so destroyed before it; the QML is given a bare pointer to
    // the controller.
    QmlTestView view({1000, 700});
    if (!view.load(QStringLiteral("Rectangle { color: AppTheme.background; property QtObject pageController\n"
                                  "AlbumsPage { anchors.fill: parent; controller: pageController } }"),
                   {{QStringLiteral("pageController"), QVariant::fromValue(static_cast<QObject*>(&controller))}}))
        return 1;
    // every page, as scrolling to the end would load them
    QElapsedTimer loading;
    loading.start();
    // A load already under way is left to finish through processEvents; the next page is asked for
    // just when none is running. After 60 s the loop gives up, and the count check below reports
    // the shortfall.
    while (loading.elapsed() < 60000 && (controller.loader()->loading() || controller.loader()->hasMore())) {
        if (!controller.loader()->loading())
            test::runTask(controller.loader()->loadAlbumPage(controller.loader()->page() + 1));
        QCoreApplication::processEvents();
    }
    if (controller.loader()->count() != albums) {
        std::fprintf(stderr, "loaded %d of %d albums\n", controller.loader()->count(), albums);
        return 1;
    }

    bench::FrameRuns figures;
    if (!figures.measure(view.view(), view.find(QStringLiteral("albumsGrid")), scroll.runs,
                         {.step = scroll.step, .settleMs = 500, .timeoutMs = 300000}))
        return 1;
    const bool pass = figures.report();
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    // 2 means the frame figures did not pass, 1 that the page could not be loaded or measured.
    return pass ? 0 : 2;
}
