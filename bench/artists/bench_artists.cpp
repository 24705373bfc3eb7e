// The artists page and the artist page over a library of 2,000 artists and 100,000 songs in the
// database, on the offscreen platform at 1000 x 700, with the program's own controllers and data
// operations (the server is on a port nothing answers on, so everything is read locally):
// - first rows of the artists page after the route push (the page's creation);
// - the frame times of scrolling its list from top to bottom;
// - the artist page of an artist with 500 songs: from its push until its albums and its first
//   songs are there.
//   bench_artists [--runs N] [--step PX]
//   bench_artists --profile DIR   writes a profile for screenshots under DIR and exits
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/frame_runs.h"
#include "kit/scroll_options.h"

#include "app/router/route_queries.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "model/artist.h"
#include "pages/lists/song_list_source.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/config/server_credentials.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/list_indexes.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

using namespace velorin;

namespace {

constexpr int kArtists = 2000;
// Artist 0 takes 500 songs; the other 99,500 go round 1,999 artists, which makes 50 each for
// artists 1 to 1549 and 49 for the rest.
constexpr int kSongs = 100000;
constexpr int kBusySongs = 500;   // the songs of artist 0
constexpr int kFirstRowsBudgetMs = 100;
constexpr int kArtistPageBudgetMs = 150;

// artistName picks positions 3 and 7 by number for its Chinese names, so the order and length of
// this list matter there.
const QStringList kNames{QStringLiteral("Blue"), QStringLiteral("Night"), QStringLiteral("River"), QStringLiteral("夜曲"),
                         QStringLiteral("Échos"), QStringLiteral("Summer"), QStringLiteral("Glass"), QStringLiteral("北方")};

// Depends on the index alone, because fillLibrary calls it anew for artist rows, album artists and
// song artists, and the names have to agree. The test for 97 comes first, so artist 0, a multiple
// of both 97 and 13, is "0 Strings".
QString artistName(int i)
{
    // spread over the letters, with a few "#" and Chinese names
    if (i % 97 == 0)
        return QStringLiteral("%1 Strings").arg(i);
    // Takes position 3 or 7 in turn: 13 / 13 = 1 is odd, so artist 13 is "北方 13"; 26 / 13 = 2 is
    // even, so artist 26 is "夜曲 26".
    if (i % 13 == 0)
        return kNames.at(3 + (i / 13) % 2 * 4) + QStringLiteral(" %1").arg(i);
    // Artist 5 is "Frtist Summer 5". Multiples of 13 have left above, so the letters A and N, at 0
    // and 13 in the alphabet, do not come up as first letters here.
    return QString(QChar(u'A' + i % 26)) + QStringLiteral("rtist ") + kNames.at(i % kNames.size()) + QStringLiteral(" %1").arg(i);
}

// Songs 0 to 499 belong to artist 0 and the rest go round artists 1 to 1999: song 500 to artist 1,
// song 2498 to artist 1999, song 2499 to artist 1 again. Artist 0 is kept out of the round, so its
// total stays at exactly kBusySongs.
int artistOfSong(int i)
{
    return i < kBusySongs ? 0 : 1 + (i - kBusySongs) % (kArtists - 1);
}

// Writes to the app-wide database, so setAppDatabase has to come first. Both the benchmark and the
// profile use it. Album rows are written for artist 0 alone, the artist whose page is opened.
void fillLibrary()
{
    QList<ArtistRow> artists;
    for (int i = 0; i < kArtists; ++i) {
        Artist a;
        a.serverType = QStringLiteral("subsonic");
        a.serverId = QStringLiteral("S1");
        a.sectionId = QStringLiteral("default");
        a.itemId = QStringLiteral("ar%1").arg(i);
        a.name = artistName(i);
        a.indexType = artistIndexLetter(a.name);
        a.albumCount = i == 0 ? 40 : 4;
        artists << ArtistRow::fromServer(a);
    }
    test::runTask(saveArtists(artists), 600000);

    QList<AlbumRow> albums;
    for (int i = 0; i < 40; ++i) {
        Album a;
        a.serverType = QStringLiteral("subsonic");
        a.serverId = QStringLiteral("S1");
        a.sectionId = QStringLiteral("default");
        a.id = QStringLiteral("al0_%1").arg(i);
        a.title = kNames.at(i % kNames.size()) + QStringLiteral(" %1").arg(i);
        a.artists = {artistName(0)};
        a.artistIds = {QStringLiteral("ar0")};
        a.year = i % 7 == 0 ? 0 : 1980 + i;
        a.songCount = 12;
        a.createdTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        albums << AlbumRow::fromServer(a);
    }
    test::runTask(saveAlbums(albums), 600000);

    QList<SongRow> rows;
    rows.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        const int artist = artistOfSong(i);
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = QStringLiteral("song%1").arg(i);
        s.title = QStringLiteral("Track %1 of the long library").arg(i);
        s.album = QStringLiteral("Album %1").arg(i / 12);
        // Songs of artist 0 are dealt over the forty albums saved above, 13 to each of the first
        // twenty and 12 to the others, so the ids match those rows. Songs of other artists get an
        // id from their position: song 500 has `al41`.
        s.albumId = artist == 0 ? QStringLiteral("al0_%1").arg(i % 40) : QStringLiteral("al%1").arg(i / 12);
        s.artists = {artistName(artist)};
        s.artistIds = {QStringLiteral("ar%1").arg(artist)};
        s.duration = 180 + i % 240;
        s.size = 5000000;
        s.rating = i % 6;
        s.path = QStringLiteral("%1/%2.mp3").arg(artist).arg(i);
        s.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        s.type = QStringLiteral("music");
        computeSongSortKeys(s);
        rows << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(rows), 600000);
}

// The screenshot profile: server "S1" on a port nothing answers on, and the library above.
void writeProfile(const QString& dir)
{
    for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                    std::pair("XDG_CACHE_HOME", "cache")}) {
        QDir(dir).mkpath(QString::fromLatin1(sub));
        qputenv(name, QDir(dir).filePath(QString::fromLatin1(sub)).toUtf8());
    }
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    PreferenceStore::instance().open();
    test::runTask(SecretBox::instance().open());
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("bench-pass");
    ServerConfig::Options options;
    // Matches the `serverId` that fillLibrary writes; under another id the saved library would
    // have no server.
    options.id = QStringLiteral("S1");
    auto server = ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9"), true}},
                                       {credentials}, options);
    MusicServiceConfig::Identity identity{"bench-device", "Velorin", "0.1.0", "bench", "Linux", "bench"};
    MusicServiceConfig config(identity, server->id(), {server});
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config.toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));
    PreferenceStore::instance().close();
    setAppDatabase(test::runTask(openDatabase(), 600000));
    fillLibrary();
    setAppDatabase(nullptr);
}

// Shows the page of `component` `runs` times and answers how long each took until `ready`.
QList<double> pushes(test::QmlTestView& view, int runs, const std::function<bool()>& ready)
{
    QQuickItem* loader = view.find(QStringLiteral("pageLoader"));
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        // Drops the page left from the run before, and pending events are handled before the clock
        // starts, so that this work is not timed. After the last run the page is left showing, and
        // main reads its list and counts from it.
        loader->setProperty("active", false);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        // The clock starts before the Loader is switched on, because a Loader that is not
        // asynchronous builds its component inside that assignment; starting later would miss the
        // page's creation.
        t.start();
        loader->setProperty("active", true);
        // On a timeout the elapsed time, 10 s or more, still goes into the list, so the failed run
        // weighs on the figures instead of vanishing.
        if (!QTest::qWaitFor(ready, 10000))
            std::printf("run %d: the page did not come within 10 s\n", run + 1);
        times << double(t.nsecsElapsed()) / 1e6;
    }
    return times;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_artists [--runs N] [--step PX] [--profile DIR]\n"
    "  The artists page and an artist's page over 2,000 artists and 100,000 songs: first rows, scroll\n"
    "  frame times, the artist page's first rows.\n"
    VELORIN_SCROLL_USAGE
    "  --profile DIR  writes a screenshot profile with that library and exits\n";

int main(int argc, char** argv)
{
    bench::ScrollOptions scroll(60);
    QString profileDir;
    bench::CommandLine commandLine(kUsage);
    scroll.addTo(commandLine);
    commandLine.option("profile", &profileDir);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);
    // Line buffering shows the progress as it happens even when the output goes to a pipe or a
    // file, where stdout would otherwise hold it back.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!profileDir.isEmpty()) {
        writeProfile(profileDir);
        std::printf("profile written to %s\n", qPrintable(profileDir));
        return 0;
    }

    test::TempAppFolder folder;
    setAppDatabase(test::runTask(openDatabase()));
    // The indexes are there before the fill, so the time printed below includes keeping them up to
    // date. The statistics are refreshed after it, with the tables full, and that time is included
    // too.
    test::runTask(ensureSongListIndexes());
    QElapsedTimer fill;
    fill.start();
    fillLibrary();
    test::runTask(refreshListStatistics());
    std::printf("library: %d artists, %d songs (filled in %.1f s)\n", kArtists, kSongs, fill.elapsed() / 1000.0);

    registerSubsonicFamilyFactories();
    MusicServiceConfig::Identity identity{QStringLiteral("bench"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    MusicServiceConfig config(identity, std::nullopt, {});
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    ServerConfig::Options options;
    options.id = QStringLiteral("S1");
    addServer(config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                           {credentials}, options), true);
    musicServiceManager().loadConfig(config);

    bool ok = true;
    {
        // The window is up before the page comes, as when a route is pushed in the running program;
        // the first push also compiles the page, which the running program has done before.
        test::QmlTestView view(QSize(1000, 700));
        // The Loader starts inactive, so this builds the window without the page, and `pushes`
        // then times the page alone.
        if (!view.load(QStringLiteral("Rectangle { color: AppTheme.background; Loader { objectName: 'pageLoader'; "
                                      "anchors.fill: parent; active: false; sourceComponent: Component { ArtistsPage {} } } }"))) {
            std::printf("page did not load\n");
            return 1;
        }
        // Six pushes less the first leave five, so the median is the third of the sorted times.
        // The first is printed but does not count against the budget.
        QList<double> times = pushes(view, 6, [&] { return view.find(QStringLiteral("artistRow_0"), true) != nullptr; });
        const double cold = times.takeFirst();
        const double firstRows = bench::percentile(times, 0.5);
        std::printf("artists page: first rows after the push: first push %.1f ms; later pushes min %.1f ms, "
                    "median %.1f ms, max %.1f ms (budget %d ms)\n",
                    cold, bench::percentile(times, 0), firstRows, bench::percentile(times, 1), kFirstRowsBudgetMs);
        QQuickItem* list = view.find(QStringLiteral("artistList"));
        const int rows = list->property("count").toInt();
        bench::FrameRuns figures;
        if (!figures.measure(view.view(), list, scroll.runs, {.step = scroll.step, .settleMs = 500, .timeoutMs = 300000}))
            return 1;
        const bool framesOk = figures.report();
        std::printf("artists page: %d rows scrolled\n", rows);
        // The row count is part of the verdict: a list holding fewer than the 2,000 artists would
        // be a shorter scroll and could pass on frame times alone.
        ok = rows == kArtists && firstRows < kFirstRowsBudgetMs && framesOk;
    }
    {
        ArtistRow busy = test::runTask(artistRowByItemId(QStringLiteral("ar0"), QStringLiteral("default"), QStringLiteral("S1")), 60000).value();
        test::QmlTestView view(QSize(1000, 700));
        if (!view.load(QStringLiteral("Rectangle { color: AppTheme.background; property var benchArtist; Loader { objectName: 'pageLoader'; "
                                      "anchors.fill: parent; active: false; sourceComponent: Component { "
                                      "ArtistInfoPage { artist: benchArtist } } } }"),
                       {{QStringLiteral("benchArtist"), QVariant::fromValue(busy)}})) {
            std::printf("artist page did not load\n");
            return 1;
        }
        // Asked again and again while the page is being built, so it has to cope with a list or a
        // source that is not there yet. Both halves must hold: the first album is there and at
        // least one song is loaded.
        auto ready = [&] {
            QQuickItem* songs = view.find(QStringLiteral("artistSongList"));
            auto* source = songs ? songs->property("rows").value<SongListSource*>() : nullptr;
            return view.find(QStringLiteral("artistAlbum_0"), true) != nullptr && source && source->count() > 0;
        };
        QList<double> times = pushes(view, 6, ready);
        const double cold = times.takeFirst();
        const double opened = bench::percentile(times, 0.5);
        QQuickItem* songs = view.find(QStringLiteral("artistSongList"));
        auto* source = songs->property("rows").value<SongListSource*>();
        std::printf("artist page (%lld songs, %s): albums and first songs after the push: first push %.1f ms; later pushes "
                    "min %.1f ms, median %.1f ms, max %.1f ms (budget %d ms)\n",
                    (long long)source->total(), qPrintable(view.find(QStringLiteral("artistCounts"), true)->property("text").toString()),
                    cold, bench::percentile(times, 0), opened, bench::percentile(times, 1), kArtistPageBudgetMs);
        // `ready` was content with the first songs; here the source's total has to be the full
        // 500. The leading `ok` keeps a failure of the artists page from being overwritten.
        ok = ok && source->total() == kBusySongs && opened < kArtistPageBudgetMs;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    // Static, so it outlives main's locals, unlike `config`, which the manager was given earlier.
    // Loading it takes the manager off that configuration before the database is cleared.
    static MusicServiceConfig none(identity, std::nullopt, {});
    musicServiceManager().loadConfig(none);
    setAppDatabase(nullptr);
    return ok ? 0 : 1;
}
