// The downloads page with 5,000 tasks on the offscreen platform at 1000 x 700, while the runner
// works through the queue against a server on 127.0.0.1 (on a thread of its own; each song is
// sent in paced pieces, so progress redraws a row and each finished song reloads the list): the
// time of every frame of a scroll from the top of the list to its end.
//   bench_download_page [--runs N] [--step PX]
#include "kit/command_line.h"
#include "kit/frame_runs.h"
#include "kit/scroll_options.h"
#include "kit/stream_service.h"

#include "database/song_store.h"
#include "pages/downloads/download_manage_controller.h"
#include "player/downloads/download_manager.h"
#include "support/page_under_test.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr int kTasks = 5000;
// 1 MB a song in 64 KB pieces 25 ms apart: about 0.4 s a song.
constexpr int kBodyBytes = 1000 * 1000;
constexpr int kPieceBytes = 64 * 1024;
constexpr int kPieceIntervalMs = 25;

} // namespace

constexpr const char* kUsage =
    "usage: bench_download_page [--runs N] [--step PX]\n"
    "  The downloads page with 5,000 tasks while the queue runs against a local server: the frame\n"
    "  times of a scroll from the top of the list to its end.\n"
    VELORIN_SCROLL_USAGE;

int main(int argc, char** argv)
{
    bench::ScrollOptions scroll(120);
    bench::CommandLine commandLine(kUsage);
    scroll.addTo(commandLine);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    bench::useFramePlatform();
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    bench::DownloadRig rig(
        FakeReply::ok(QByteArray(kBodyBytes, 'x'), "audio/mpeg").slowBody(kPieceBytes, kPieceIntervalMs));
    DownloadManager& manager = rig.manager;   // the page first sees every task: no transfer yet

    QList<SongRow> songs;
    for (int i = 0; i < kTasks; ++i)
        songs.append(SongRow::fromServer(fixtureSong(QString::number(i))));
    runTask(saveSongs(songs), 60000);
    if (runTask(manager.queueSongDownloads(songs, AudioQuality::origin), 60000) != kTasks) {
        std::printf("the queue did not take %d songs\n", kTasks);
        return 1;
    }

    DownloadManageEnvironment env = DownloadManageEnvironment::programDefaults();
    env.manager = [&] { return &manager; };
    env.showPlainToast = [](const QString&) {};
    DownloadManageController controller(env);
    int reloads = 0;
    QObject::connect(&controller, &DownloadManageController::tasksChanged, [&] { ++reloads; });
    QmlTestView view({1000, 700});
    if (!loadPageOver(view, QStringLiteral("DownloadsPage"), &controller)
        || !waitUntil([&] { return controller.loaded() && controller.list().rowCount() == kTasks; }, 30000)) {
        std::printf("the page did not show %d tasks\n", kTasks);
        return 1;
    }

    // The runner starts and keeps going through every scroll.
    manager.environment().networkUsable = [] { return true; };
    runTask(manager.refreshDownloadQueue(), 60000);
    if (!waitUntil([&] { return manager.running(); }, 30000)) {
        std::printf("the runner did not start\n");
        return 1;
    }

    const int reloadsBefore = reloads;
    const int rowsBefore = controller.list().rowCount();
    // A reload that throws the list back up would also keep the scroll from ever ending.
    QQuickItem* list = view.find(QStringLiteral("downloadsList"));
    int jumpsBack = 0;
    double lastY = 0;
    bench::FrameScroll frames{.step = scroll.step, .settleMs = 300, .timeoutMs = 120000};
    frames.afterFrame = [&] {
        const double y = list->property("contentY").toDouble();
        if (y < lastY - 1)
            ++jumpsBack;
        lastY = y;
    };
    bench::FrameRuns figures;
    for (int run = 0; run < scroll.runs; ++run) {
        lastY = 0;
        if (!figures.measure(view.view(), list, 1, frames))
            return 1;
    }
    const int finished = rowsBefore - controller.list().rowCount();
    std::printf("while scrolling: %d songs finished, %d list reloads, %d jumps back up, runner %s\n", finished,
                reloads - reloadsBefore, jumpsBack, manager.running() ? "still running" : "stopped");
    const bool framesOk = figures.report();
    // The runner has to have worked during the scrolls for the figures to count.
    const bool pass = finished > 0 && jumpsBack == 0 && framesOk;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    // pauses what is left, so the runner stops before the server goes
    runTask(manager.toggleAllDownloadTasks(controller.list().tasks()), 60000);
    waitUntil([&] { return !manager.running(); }, 30000);
    return pass ? 0 : 2;
}
