// The duplicate and unorganized song finders over one artist with 100,000 songs in the
// database, on the offscreen platform at 1000 x 700, with the program's own controllers, pages
// and data operations (the server is on a port nothing answers on, so the songs are read locally):
// - the finders alone over the 100,000 rows;
// - each page from its start until its result is shown, and the longest frame the window took
//   while the page worked (frames are asked for back to back the whole time);
// - leaving each page: the time its item and what it holds take to go, which the window waits on.
//   bench_library_tools [--runs N]
#include "kit/command_line.h"
#include "kit/figures.h"
#include "kit/frame_timing.h"

#include "database/schema.h"
#include "database/song_store.h"
#include "pages/library_tools/artist_song_finders.h"
#include "pages/library_tools/duplicate_detection_controller.h"
#include "pages/library_tools/duplicate_groups.h"
#include "pages/library_tools/unorganized_songs.h"
#include "pages/library_tools/unorganized_songs_controller.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/config/server_credentials.h"
#include "server/data/list_indexes.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace velorin;

namespace {

constexpr int kSongs = 100000;
// Both page budgets are held against the median over the runs, while kFrameBudgetMs is held
// against the single worst value. All three comparisons are strict, so a figure equal to its
// budget fails.
constexpr int kDuplicateBudgetMs = 1000;
constexpr int kUnorganizedBudgetMs = 2000;
constexpr int kFrameBudgetMs = 50;

// One artist's library: every third title repeats an earlier one with a bracketed addition,
// and one song in twenty lies outside its album folder.
QList<SongRow> artistLibrary()
{
    QList<SongRow> rows;
    rows.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = QStringLiteral("song%1").arg(i);
        // Songs 3, 4 and 5 all get the number 1: the first two are titled "Night Drive 1" and the
        // third "Night  Drive 1 (Live at the Hall)", with two spaces as well as the addition.
        // 100,000 is not a multiple of 3, so the last song, 99999, is alone with the number 33333.
        s.title = i % 3 == 2 ? QStringLiteral("Night  Drive %1 (Live at the Hall)").arg(i / 3) : QStringLiteral("Night Drive %1").arg(i / 3);
        // Twelve songs to an album, numbered as in the paths below. The last one, Album 8333,
        // holds only four (99996 to 99999).
        s.album = QStringLiteral("Album %1").arg(i / 12);
        s.albumId = QStringLiteral("al%1").arg(i / 12);
        s.artists = {QStringLiteral("Ann")};
        s.artistIds = {QStringLiteral("ar0")};
        // Runs from 180 to 419 and starts again, so the songs that share a title number differ in
        // length, and the bit rate below alternates between neighbours.
        s.duration = 180 + i % 240;
        s.bitRate = i % 2 ? 320 : 128;
        s.size = 5000000;
        s.rating = i % 6;
        // Song 20 goes to /music/Ann/20.flac, one folder above song 21 in /music/Ann/Album
        // 1/21.flac. That makes 5,000 songs outside an album folder, to hold the printed count of
        // the unorganized finder against.
        s.path = i % 20 == 0 ? QStringLiteral("/music/Ann/%1.flac").arg(i)
                             : QStringLiteral("/music/Ann/Album %1/%2.flac").arg(i / 12).arg(i);
        s.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        s.type = QStringLiteral("music");
        // Has to follow the assignments above and precede the conversion: the keys are computed
        // from the filled song, and the row is made from the song as it stands then.
        computeSongSortKeys(s);
        rows << SongRow::fromServer(s);
    }
    return rows;
}

// Calls `work` once per run under a fresh clock and returns one time in milliseconds for each. A
// caller that needs the result lets its lambda write to a captured variable, as nothing is
// returned from `work` itself.
template <class Work>
QList<double> timed(int runs, Work work)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        work();
        times << double(t.nsecsElapsed()) / 1e6;
    }
    return times;
}

// A view's rows hang in the item tree under its content item, not among the page's QObject
// children: the search walks the items.
bool shownItem(QQuickItem* item, const QString& name)
{
    // A hidden item ends the search for its whole subtree, so a row that exists but is not shown
    // yet does not count as a result.
    if (!item->isVisible())
        return false;
    if (item->objectName() == name)
        return true;
    // Kept in a local because childItems() returns a new list on each call, and begin and end must
    // come from the same one.
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return shownItem(child, name); });
}

// What one visit to a page gives. The times are in milliseconds, and worstFrameMs is the largest
// gap between two swaps, not an average.
struct PageRun {
    double finishedMs = 0;
    double worstFrameMs = 0;
    int frames = 0;
    double leaveMs = 0;
};

// Loads `page` with the artist, asks for frames back to back and answers when `done` holds.
PageRun runPage(const QString& page, const ArtistRow& artist, const std::function<bool(QQuickItem*)>& done)
{
    test::QmlTestView view(QSize(1000, 700));
    PageRun run;
    // The page's type name is pasted into a small wrapper, which hands it the artist through a
    // property binding and gives it the object name it is looked up by below.
    if (!view.load(QStringLiteral("Rectangle { color: AppTheme.background; property var benchArtist; ")
                   + page + QStringLiteral(" { objectName: 'benchPage'; anchors.fill: parent; artist: benchArtist } }"),
                   {{QStringLiteral("benchArtist"), QVariant::fromValue(artist)}})) {
        std::printf("%s did not load\n", qPrintable(page));
        return run;
    }
    QQuickWindow* window = &view.view();
    QElapsedTimer frameClock;
    frameClock.start();
    qint64 lastFrame = frameClock.nsecsElapsed();
    // Each swap asks for the next frame, so the chain keeps itself going, and a gap between two
    // swaps shows how long the window was held up. Swaps at 10 ms and 74 ms make a frame of 64 ms.
    // The lambda writes to locals of this function, so it must be disconnected before they go.
    const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        const qint64 now = frameClock.nsecsElapsed();
        run.worstFrameMs = std::max(run.worstFrameMs, double(now - lastFrame) / 1e6);
        lastFrame = now;
        ++run.frames;
        window->update();
    });
    QQuickItem* item = view.find(QStringLiteral("benchPage"));
    QObject* controller = item->property("controller").value<QObject*>();
    QElapsedTimer t;
    t.start();
    // Set again right before the start, so that looking up the page and its controller is not
    // counted into the first frame.
    lastFrame = frameClock.nsecsElapsed();
    // Sets off the chain of frames; after this one the handler above asks for each next one.
    window->update();
    // Called by name because the controller is only known as a QObject here. The clock already
    // runs, so whatever start() does before it returns counts towards the result.
    QMetaObject::invokeMethod(controller, "start");
    // Waiting this way keeps the event loop turning, which the frames need. On a timeout the run
    // is not dropped: it goes on and records about 60,000 ms, far over either page's budget.
    if (!QTest::qWaitFor([&] { return done(item); }, 60000))
        std::printf("%s: no result within 60 s (loading %d, artist %s)\n", qPrintable(page),
                    int(controller->property("loading").toBool()),
                    qPrintable(controller->property("artist").value<ArtistRow>().itemId));
    run.finishedMs = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(swapped);
    // leaving the page: the item goes with its controller and results, on the window's thread
    t.restart();
    // Deleted directly and not with deleteLater(), so the destructors run between the restart of
    // the clock and its reading.
    delete item;
    run.leaveMs = double(t.nsecsElapsed()) / 1e6;
    return run;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_library_tools [--runs N]\n"
    "  The duplicate and unorganized song finders over one artist with 100,000 songs: the finders\n"
    "  alone, and each page until its result shows with its longest frame meanwhile.\n"
    "  --runs N  runs of each measure (5)\n";

int main(int argc, char** argv)
{
    int runs = 5;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("runs", &runs);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // `--runs 0` or a negative number becomes 1, so that every list of times has at least one
    // value to take a percentile from.
    runs = std::max(1, runs);
    // Must come before the application object, since Qt picks its platform plugin while that is
    // constructed.
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);
    // Line buffering, so each figure appears as soon as it is printed even when the output goes to
    // a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    test::TempAppFolder folder;
    setAppDatabase(test::runTask(openDatabase()));
    test::runTask(ensureSongListIndexes());
    const QList<SongRow> library = artistLibrary();
    test::runTask(saveSongs(library), 600000);
    // Runs after the songs are saved, so the statistics describe the full table and not an empty
    // one.
    test::runTask(refreshListStatistics());
    std::printf("library: one artist with %d songs\n", kSongs);

    registerSubsonicFamilyFactories();
    MusicServiceConfig::Identity identity{QStringLiteral("bench"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    MusicServiceConfig config(identity, std::nullopt, {});
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    ServerConfig::Options options;
    // The same id as the serverId in the generated rows and in the artist below; with another one
    // the songs would belong to a server that is not configured.
    options.id = QStringLiteral("S1");
    addServer(config, ServerConfig::create(MusicServerType::subsonic, {HostInfo{QStringLiteral("http://127.0.0.1:9/"), true}},
                                           {credentials}, options), true);
    musicServiceManager().loadConfig(config);

    {
        // what the pages read: the artist's songs through the program's reader
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QElapsedTimer t;
        t.start();
        // -1 stands for no current server, which keeps it apart from 0, an artist without songs.
        // The times of the two readers are printed only and do not decide the outcome.
        const qsizetype read = server ? test::runTask(programArtistSongsReader()(server, QStringLiteral("ar0")), 600000).size() : -1;
        std::printf("the pages' reader: %lld songs of the artist in %.1f ms%s\n", qlonglong(read),
                    double(t.nsecsElapsed()) / 1e6, server ? "" : " (no current server)");
        t.restart();
        const qsizetype outlined = server ? test::runTask(programArtistSongOutlinesReader()(server, QStringLiteral("ar0")), 600000).size() : -1;
        std::printf("the duplicate page's reader (what its groups show): %lld songs in %.1f ms\n", qlonglong(outlined),
                    double(t.nsecsElapsed()) / 1e6);
    }
    qsizetype groups = 0;
    // `groups` is overwritten by each run; the input is the same every time, so the last count
    // stands for all of them. These times have no budget either.
    const QList<double> grouping = timed(runs, [&] { groups = groupSongsByNormalizedTitle(library).size(); });
    qsizetype outliers = 0;
    const QList<double> depths = timed(runs, [&] { outliers = findUnorganizedSongs(library).size(); });
    std::printf("finders alone: duplicate grouping median %.1f ms, max %.1f ms (%lld groups); "
                "unorganized median %.1f ms, max %.1f ms (%lld songs)\n",
                bench::percentile(grouping, 0.5), bench::percentile(grouping, 1), qlonglong(groups),
                bench::percentile(depths, 0.5), bench::percentile(depths, 1), qlonglong(outliers));

    // Built by hand instead of read from the database, so its ids have to match what
    // artistLibrary() wrote: subsonic, S1, default and ar0.
    ArtistRow artist;
    artist.serverType = QStringLiteral("subsonic");
    artist.serverId = QStringLiteral("S1");
    artist.sectionId = QStringLiteral("default");
    artist.itemId = QStringLiteral("ar0");
    artist.name = QStringLiteral("Ann");

    // `leaving` takes a value from both pages, so with 5 runs it holds 10 and the other lists 5
    // each.
    QList<double> detection, detectionFrames, unorganized, unorganizedFrames, leaving;
    for (int run = 0; run < runs; ++run) {
        // The page counts as finished when its first group is visible in the item tree, which
        // includes building the view's rows and not just the controller's work.
        const PageRun d = runPage(QStringLiteral("DuplicateDetectionPage"), artist, [](QQuickItem* page) {
            return shownItem(page, QStringLiteral("duplicateGroup_0"));
        });
        detection << d.finishedMs;
        detectionFrames << d.worstFrameMs;
        leaving << d.leaveMs;
        const PageRun u = runPage(QStringLiteral("UnorganizedSongsPage"), artist, [](QQuickItem* page) {
            return shownItem(page, QStringLiteral("unorganizedSong_0"));
        });
        unorganized << u.finishedMs;
        unorganizedFrames << u.worstFrameMs;
        leaving << u.leaveMs;
    }
    const double detectionMs = bench::percentile(detection, 0.5);
    const double unorganizedMs = bench::percentile(unorganized, 0.5);
    // Leaving a page blocks the window's thread as a long frame does, so it is judged with the
    // frames. Longest frames of 30 and 42 ms with a leave of 55 ms give 55, which fails the budget
    // of 50.
    const double worstFrame = std::max({bench::percentile(detectionFrames, 1), bench::percentile(unorganizedFrames, 1),
                                        bench::percentile(leaving, 1)});
    std::printf("duplicate detection page, read and grouped: median %.1f ms, max %.1f ms (budget %d ms); "
                "longest frame while it worked %.1f ms\n",
                detectionMs, bench::percentile(detection, 1), kDuplicateBudgetMs, bench::percentile(detectionFrames, 1));
    std::printf("unorganized songs page, read and examined: median %.1f ms, max %.1f ms (budget %d ms); "
                "longest frame while it worked %.1f ms\n",
                unorganizedMs, bench::percentile(unorganized, 1), kUnorganizedBudgetMs, bench::percentile(unorganizedFrames, 1));
    std::printf("leaving a page: median %.1f ms, max %.1f ms (frame budget %d ms)\n", bench::percentile(leaving, 0.5),
                bench::percentile(leaving, 1), kFrameBudgetMs);
    const bool ok = detectionMs < kDuplicateBudgetMs && unorganizedMs < kUnorganizedBudgetMs && worstFrame < kFrameBudgetMs;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    // Let go while the application object still exists, not during the destruction of main's
    // locals.
    setAppDatabase(nullptr);
    return ok ? 0 : 1;
}
