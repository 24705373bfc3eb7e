// CPU of the whole process while a song plays (libmpv without audio output) with the
// now-playing page and the player bar shown, and the same with the window minimised.
// Each case: a warm-up, then five 6 s windows; min / median / max of the share of one core.
#include "kit/command_line.h"
#include "app/shell/shell_context.h"
#include "database/local_song_store.h"
#include "base/event_bus.h"
#include "app/shell/full_screen_player_flag.h"
#include "pages/now_playing/now_playing_model.h"
#include "pages/player_bar/player_bar_state.h"
#include "player/mpv/audio_proxy_control.h"
#include "player/mpv/libmpv.h"
#include "player/mpv/local_player.h"
#include "player/queue/play_queue_controller.h"
#include "support/qml_test_view.h"
#include "support/queue_fixture.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

using namespace velorin;

namespace {

// Every song opens the one generated file.
class FileProxy : public AudioProxyControl {
public:
    explicit FileProxy(QString path) : m_path(std::move(path)) {}
    bool isRunning() const override { return true; }
    QCoro::Task<> restart() override { co_return; }
    // The item is ignored, so each queue row resolves to the same file URL, and the other two
    // members of the MediaItem stay empty.
    MediaItem mediaForItem(const QueueItem&) override { return {QUrl::fromLocalFile(m_path).toString(), {}, {}}; }

private:
    QString m_path;
};

// User and system time of the process, summed over its threads, so the work libmpv does on its own
// threads counts as well. Seconds and microseconds are added separately: 1 s 250000 us of user
// time and 0 s 500000 us of system time give 1 + 750000 / 1e6 = 1.75.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Shares of one core over `windows` windows of `seconds`.
QList<double> measure(int windows, int seconds)
{
    QList<double> shares;
    for (int w = 0; w < windows; ++w) {
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;   // idle waiting, as the program's own loop waits
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // Divides by the wall time really spent, not by the nominal window, because the timer may
        // fire late. For example, 0.3 CPU seconds over 6.0 s is a share of 5.0 %; work on several
        // threads at once can push the share above 100.
        shares << (cpuSeconds() - before) / (double(clock.elapsed()) / 1000.0) * 100.0;
    }
    // report() reads the minimum, median and maximum by position, so the list has to leave here in
    // ascending order.
    std::sort(shares.begin(), shares.end());
    return shares;
}

// Needs a sorted list with at least one entry. With five windows the median is s[5 / 2], the third
// value.
void report(const char* name, const QList<double>& s)
{
    std::printf("%-40s min %5.2f %%  median %5.2f %%  max %5.2f %%\n", name, s.first(), s[s.size() / 2], s.last());
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_now_playing\n"
    "  CPU of the process while a song plays with the now-playing page and the player bar shown,\n  and with the window minimised.\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    // Has to come before the QGuiApplication, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // libmpv refuses to create a player under a numeric locale other than "C", and on Unix the Qt
    // application constructor adopts the locale of the environment. The reset therefore belongs
    // after app and before the first player.
    std::setlocale(LC_NUMERIC, "C");
    QString error;
    if (!loadLibmpv(&error)) {
        std::fprintf(stderr, "libmpv: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    // A 240 s sine tone. The windows below add up to 3 + 30 + 2 + 30 + 30 = 95 s, so the song is
    // still running in the last of them. A sox that can't be started also returns a non-zero code.
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), tone,
                                                  QStringLiteral("synth"), QStringLiteral("240"), QStringLiteral("sine"),
                                                  QStringLiteral("440")}) != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }

    // The hook is needed to build the fixture, but the service it asks lives inside that fixture.
    // It captures this pointer by reference, and the pointer is filled in right after
    // construction; a call to the hook before then would dereference null.
    PlayerService* servicePtr = nullptr;
    PlayQueueController::Hooks hooks;
    hooks.activePlayer = [&servicePtr] { return servicePtr->activePlayer(); };
    test::QueueFixture f(hooks, false);
    servicePtr = &f.service;
    FileProxy proxy(tone);
    LocalPlayer::Options options;
    // With mpv's null output no sound device is needed, yet playback still advances at normal
    // speed.
    options.engine.extra = {{"ao", "null"}};
    f.service.addPlayer(PlayerType::local, std::make_unique<LocalPlayer>(*f.controller, f.settings, proxy, options));
    f.service.installControllerItemForwarder();
    f.service.setReady();

    QList<SongRow> rows;
    for (int i = 0; i < 3; ++i)
        rows << test::songRow(QString::number(i), 240);
    test::storeSongs(rows);
    QString lyric;
    // One stamp every 4 s, used twice so that a line and its translation share it. At s = 64 the
    // pair starts with [01:04.00].
    for (int s = 0; s < 240; s += 4)
        lyric += QStringLiteral("[%1:%2.00]Line at %3 s\n[%1:%2.00]第 %3 秒\n").arg(s / 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 60, 2, 10, QLatin1Char('0')).arg(s);
    LocalSongRow local;
    // Ties the lyric to the first row, the song at index 0 of the queue built below.
    local.id = rows[0].rowKey;
    local.savedLyrics = lyric;
    test::runTask(saveLocalSong(local));

    EventBus bus;
    AppRouter router(false, bus);
    AppModels::Sources sources;
    sources.player = &f.service;
    sources.bus = &bus;
    sources.hasServers = [] { return true; };
    ShellContext shell(router, std::make_unique<AppModels>(sources), {}, {}, bus);
    // Registers a pointer to a local object, so it is set before any QML loads and cleared again
    // at the end of main.
    ShellContext::setInstance(&shell);
    shell.models().layout().update(1000, 600);

    test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
    f.settle();
    test::runTask(f.service.activePlayer()->play());

    PlayerBarState state(f.service, appEventBus());
    // No connection is registered under this name, so the inhibitor gets a disconnected bus and
    // the run can't touch the desktop's real screen lock.
    ScreenAwakeInhibitor inhibitor(QDBusConnection(QStringLiteral("no bus")));
    NowPlayingModel model(f.service, appEventBus(), FullScreenPlayerFlag::instance(), inhibitor);
    {
        // The block ends the view's life before the last case, which measures playback without
        // page or bar.
        test::QmlTestView view({1000, 600});
        if (!view.load(test::QmlTestView::withAppLayers(
                           "NowPlayingPage { anchors.fill: parent; anchors.bottomMargin: 64; player: barState; model: pageModel }\n"
                           "PlayerBar { anchors.bottom: parent.bottom; width: parent.width; player: barState }",
                           "property QtObject barState\nproperty QtObject pageModel"),
                       {{"barState", QVariant::fromValue(&state)}, {"pageModel", QVariant::fromValue(&model)}}))
            return 1;
        measure(1, 3);   // warm-up
        // Printed as a check only: a "no" does not stop the run, but the shares below would then
        // not describe playback.
        std::printf("playing: %s\n", f.service.activePlayer()->isPlaying() ? "yes" : "no");
        report("now-playing page shown", measure(5, 6));
        view.view().showMinimized();
        // The result is dropped, which keeps the cost of minimising out of the reported windows.
        measure(1, 2);
        report("window minimised", measure(5, 6));
    }
    // The baseline: the same song still plays, but the window holds just an empty Item.
    // Subtracting it from the first case gives the cost of the two player views. If the load
    // fails, the line is left out and the exit code stays 0.
    test::QmlTestView empty({1000, 600});
    if (empty.load(QStringLiteral("Item {}"))) {
        report("no player view (playback alone)", measure(5, 6));
    }
    ShellContext::setInstance(nullptr);
    test::runTask(f.service.activePlayer()->pause());
    return 0;
}
