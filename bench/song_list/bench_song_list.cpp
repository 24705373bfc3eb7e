// The all-songs list over a library of 100,000 songs: how long the first rows take from the
// moment the page's controller is made, how long each further page takes while scrolling to
// the end, and how much memory the scroll adds (rows far from the view are dropped). Then the
// same on the "songs" page in an offscreen window: first rows after the page is made, and the
// frame times of a scroll to the end.
#include "kit/command_line.h"
#include "kit/bench_library.h"
#include "kit/figures.h"
#include "kit/frame_timing.h"

#include "base/event_bus.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "pages/lists/song_list_controller.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/data/list_indexes.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <malloc.h>
#include <cstdio>

using namespace velorin;

namespace {

constexpr int kSongs = 100000;
constexpr int kFirstRowsBudgetMs = 100;
constexpr double kMemoryBudgetMb = 50;

// Heap bytes in use (not what the allocator keeps for reuse), in KiB.
qint64 heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_song_list\n"
    "  The all-songs list over 100,000 songs: first rows, each further page while scrolling to the\n  end, the memory the scroll adds, and the songs page's frame times offscreen.\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    test::TempAppFolder folder;
    setAppDatabase(test::runTask(openDatabase()));
    test::runTask(ensureSongListIndexes());
    QElapsedTimer fill;
    fill.start();
    bench::fillBenchLibrary(kSongs);
    test::runTask(refreshListStatistics());
    std::printf("library: %d songs (filled in %.1f s)\n", kSongs, fill.elapsed() / 1000.0);

    const std::unique_ptr<MusicServiceConfig> config = bench::useBenchSubsonicServer();

    PageInfo allSongs;
    allSongs.type = QStringLiteral("all_music");
    EventBus bus;

    // First rows: from the controller's creation (the route push) to the first page's rows.
    QList<double> firstRows;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer t;
        t.start();
        SongListController controller(allSongs, PlayMode::all, std::nullopt, fetchSongListPage, bus, nullptr, 0);
        if (!QTest::qWaitFor([&] { return controller.source()->count() > 0; }, 10000)) {
            std::printf("first page never came\n");
            return 1;
        }
        firstRows << double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("first rows: min %.1f ms, median %.1f ms, max %.1f ms (budget %d ms)\n",
                bench::percentile(firstRows, 0), bench::percentile(firstRows, 0.5), bench::percentile(firstRows, 1), kFirstRowsBudgetMs);

    // Scroll to the end as a view does: read the rows of every new page, then ask for the next.
    SongListController controller(allSongs, PlayMode::all, std::nullopt, fetchSongListPage, bus, nullptr, 0);
    SongListSource& source = *controller.source();
    QTest::qWaitFor([&] { return source.count() > 0; }, 10000);
    malloc_trim(0);
    const qint64 before = heapInUseKb();
    const qint64 residentBefore = residentKb();
    qint64 peak = before;
    QList<double> pageMs;
    QElapsedTimer scroll;
    scroll.start();
    while (source.hasMore()) {
        const int from = source.count();
        QElapsedTimer t;
        t.start();
        source.fetchMore({});
        if (!QTest::qWaitFor([&] { return !source.loadingMore(); }, 10000))
            break;
        pageMs << double(t.nsecsElapsed()) / 1e6;
        for (int row = from; row < source.count(); ++row)
            for (int role : {int(SongListSource::TitleRole), int(SongListSource::ArtistRole),
                             int(SongListSource::DurationRole)})
                source.data(source.index(row), role);
        peak = std::max(peak, heapInUseKb());
    }
    const double growthMb = double(peak - before) / 1024.0;
    std::printf("scroll to the end: %d rows in %.1f s; page loads min %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                source.count(), scroll.elapsed() / 1000.0, bench::percentile(pageMs, 0), bench::percentile(pageMs, 0.5),
                bench::percentile(pageMs, 0.95), bench::percentile(pageMs, 1));
    std::printf("memory: heap in use %.1f MB before, peak growth %.1f MB (budget %.0f MB); resident %.1f -> %.1f MB; "
                "rows held at the end: %lld\n",
                double(before) / 1024.0, growthMb, kMemoryBudgetMb, double(residentBefore) / 1024.0,
                double(residentKb()) / 1024.0, (long long)source.heldSongs().size());

    const bool modelOk = source.count() == kSongs && bench::percentile(firstRows, 0.5) < kFirstRowsBudgetMs
        && growthMb < kMemoryBudgetMb;

    // The page: made, shown, then scrolled to the end in steps of a few screens, one frame each.
    bool pageOk = false;
    {
        // The window is up before the page comes, as when a route is pushed in the running program.
        test::QmlTestView view(QSize(1000, 700));
        if (!view.load(QStringLiteral("Loader { objectName: 'pageLoader'; anchors.fill: parent; active: false; "
                                      "sourceComponent: Component { SongsRoutePage { "
                                      "pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) } } }"))) {
            std::printf("page did not load\n");
            return 1;
        }
        // The first push also loads the controls' style and compiles their code, which the running
        // program has done before any song list opens; the later pushes are the ones that count.
        QQuickItem* loader = view.find(QStringLiteral("pageLoader"));
        QList<double> pushes;
        for (int run = 0; run < 6; ++run) {
            loader->setProperty("active", false);
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            loader->setProperty("active", true);
            QTest::qWaitFor([&] { return view.find(QStringLiteral("songRow_0"), true) != nullptr; }, 10000);
            pushes << double(t.nsecsElapsed()) / 1e6;
        }
        const double coldMs = pushes.takeFirst();
        const double pageFirstRowsMs = bench::percentile(pushes, 0.5);
        std::printf("page: first rows after the push: first push %.1f ms; later pushes min %.1f ms, median %.1f ms, "
                    "max %.1f ms (budget %d ms)\n", coldMs, bench::percentile(pushes, 0), pageFirstRowsMs,
                    bench::percentile(pushes, 1), kFirstRowsBudgetMs);
        QQuickItem* list = view.find(QStringLiteral("songList"));
        auto* rows = view.find(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        malloc_trim(0);
        const qint64 pageBefore = heapInUseKb();
        qint64 pagePeak = pageBefore;
        int step = 0;
        bench::FrameScroll scroll;
        scroll.step = 4 * list->height();
        scroll.timeoutMs = 600000;
        scroll.hasMore = [&] { return rows->hasMore() || rows->loadingMore(); };
        scroll.waitForFrame = [](const std::function<bool()>& shown, int timeoutMs) {
            return QTest::qWaitFor(shown, std::min(timeoutMs, 2000));
        };
        scroll.afterFrame = [&] {
            if (rows->loadingMore())
                QTest::qWaitFor([&] { return !rows->loadingMore(); }, 5000);
            if (step++ % 50 == 0)
                pagePeak = std::max(pagePeak, heapInUseKb());
        };
        QElapsedTimer whole;
        whole.start();
        const QList<double> frames = bench::scrollFrames(view.view(), list, scroll);
        pagePeak = std::max(pagePeak, heapInUseKb());
        const double mean = bench::average(frames);
        const double worst = bench::percentile(frames, 1);
        const double pageGrowthMb = double(pagePeak - pageBefore) / 1024.0;
        std::printf("page: scroll to row %d in %.1f s, %lld frames: mean %.1f ms, "
                    "median %.1f ms, p95 %.1f ms, max %.1f ms (budget mean 16, max 50); memory growth %.1f MB\n",
                    rows->count(), whole.elapsed() / 1000.0, (long long)frames.size(), mean,
                    bench::percentile(frames, 0.5), bench::percentile(frames, 0.95), worst, pageGrowthMb);
        pageOk = rows->count() == kSongs && pageFirstRowsMs < kFirstRowsBudgetMs && mean < 16 && worst < 50
            && pageGrowthMb < kMemoryBudgetMb;
    }
    const bool ok = modelOk && pageOk;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    bench::forgetBenchServer();
    // The database's worker must stop while the application still runs.
    setAppDatabase(nullptr);
    return ok ? 0 : 1;
}
