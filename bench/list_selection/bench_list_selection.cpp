// Multi-select over the all-songs list of a library of 100,000 songs: Ctrl+A on the first
// page, the whole list loaded for the selection, the selected songs collected in order (their
// row keys, as the download panel takes them) and handed to the download queue (the queue
// only: no transfer starts). Goal: under 500 ms from the key to the queued rows.
// Prints: select_ms=… collect_ms=… queue_ms=… total_ms=… (medians of the runs)
#include "kit/command_line.h"
#include "kit/bench_library.h"
#include "kit/figures.h"

#include "base/event_bus.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "pages/lists/song_list_controller.h"
#include "player/downloads/download_manager.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/data/list_indexes.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "settings/global_settings.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <cstdio>

using namespace velorin;

namespace {

constexpr int kSongs = 100000;
constexpr int kRuns = 5;
constexpr double kBudgetMs = 500;

// Reads the clock without stopping it, so one timer can give both a part and the total.
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

constexpr const char* kUsage =
    "usage: bench_list_selection\n"
    "  Ctrl+A over the all-songs list of 100,000 songs, the selection collected in order and handed\n  to the download queue: select_ms, collect_ms, queue_ms, total_ms (medians).\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // Set before the application object is made, because Qt reads the variable during its
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    test::TempAppFolder folder;
    setAppDatabase(test::runTask(openDatabase()));
    test::runTask(ensureSongListIndexes());
    bench::fillBenchLibrary(kSongs);
    // Comes after the library is filled, so that the statistics cover its songs.
    test::runTask(refreshListStatistics());

    // Held until main returns: this pointer owns the configuration, and dropping the return value
    // would destroy it at once.
    const std::unique_ptr<MusicServiceConfig> config = bench::useBenchSubsonicServer();
    // Points the downloads into the temporary folder, so the queue does not work with a real music
    // folder.
    GlobalSettings::instance().transform.lastDownloadPath = QDir(folder.root()).filePath(QStringLiteral("music"));
    DownloadManager downloads;
    // Reports the network as unusable before anything is queued, which keeps the measure to the
    // writing of the queue.
    downloads.environment().networkUsable = [] { return false; };

    PageInfo allSongs;
    allSongs.type = QStringLiteral("all_music");
    EventBus bus;
    QList<double> select, collect, queue, total;
    for (int run = 0; run < kRuns; ++run) {
        // Clears what the run before queued, so each run starts from an empty table and its count
        // can be compared with kSongs.
        test::runTask(appDatabase()->execute(QStringLiteral("DELETE FROM download_task")));
        // A new controller for each run, with no pages or selection carried over. Its first page
        // is awaited before the clock starts, as the user already sees it when pressing the keys.
        SongListController list(allSongs, PlayMode::all, std::nullopt, fetchSongListPage, bus, nullptr, 0);
        if (!QTest::qWaitFor([&] { return list.source()->count() > 0; }, 10000)) {
            std::printf("first page never came\n");
            return 1;
        }
        QElapsedTimer t;
        t.start();
        list.selectAllRows();
        // The order matters: the selection is counted only after the load has succeeded, and it
        // must cover all 100,000 songs, not just the first page.
        if (!test::runTask(list.loadWholeListWhenAllSelected(), 60000) || list.selectedIndices().size() != kSongs) {
            std::printf("the whole list did not load: %lld selected\n", (long long)list.selectedIndices().size());
            return 1;
        }
        select << msSince(t);
        // The parts have clocks of their own while `t` runs on. With 200 ms to select, 50 to
        // collect and 150 to queue, the total is about 400 ms.
        QElapsedTimer c;
        c.start();
        const QStringList songs = test::runTask(list.selectedSongKeys(), 60000);
        collect << msSince(c);
        QElapsedTimer q;
        q.start();
        const int queued = test::runTask(downloads.queueSongKeyDownloads(songs, AudioQuality::origin), 60000);
        queue << msSince(q);
        total << msSince(t);
        // Checked after the clocks are read, so it costs the figures nothing. A short count ends
        // the program, because a run over fewer songs would look faster than it is.
        if (songs.size() != kSongs || queued != kSongs) {
            std::printf("collected %lld, queued %d\n", (long long)songs.size(), queued);
            return 1;
        }
    }
    // Each median is taken over its own list, so the three printed parts need not add up to the
    // printed total.
    const double median = bench::percentile(total, 0.5);
    std::printf("select_ms=%.1f collect_ms=%.1f queue_ms=%.1f total_ms=%.1f (max %.1f; budget %.0f ms) %s\n",
                bench::percentile(select, 0.5), bench::percentile(collect, 0.5), bench::percentile(queue, 0.5), median,
                bench::percentile(total, 1), kBudgetMs, median < kBudgetMs ? "PASS" : "FAIL");
    // Called while `config` is still alive; it is destroyed only when main returns.
    bench::forgetBenchServer();
    setAppDatabase(nullptr);   // the database's worker stops while the application runs
    // 2 means the goal was missed, while 1 above means that a run could not be completed.
    return median < kBudgetMs ? 0 : 2;
}
