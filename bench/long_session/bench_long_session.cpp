// A long session in the real program, as a user has one: the window on a private X display over a
// profile of 100,000 songs (the one bench_startup writes), the sound through a JACK server with its
// dummy driver, and rounds of what a user does most: a page opened from the sidebar, a turn of the
// mouse wheel in it, a search typed into the search box and sent, and the next song from the
// desktop's media controls (MPRIS). The server is a fake on 127.0.0.1 on a thread of this process
// that answers every stream with a generated tone; the queue holds 200 songs of the library.
// The program's resident memory is read at the end of each round, once it has settled, less the
// JACK server's shared segment (the sound server's buffers, mapped into each of its clients). From
// round 12 on, the median must stay under 300 MB, and the rounds must not make it grow.
//   bench_long_session [--rounds N] [--program PATH] [--profile DIR] [--shots DIR]
// --profile keeps the profile (and the program's log in it) in DIR; --shots keeps a picture of the
// screen after the first and the last round's page and search.
#include "kit/command_line.h"
#include "kit/mpris_player.h"
#include "kit/process_memory.h"
#include "kit/stream_service.h"
#include "kit/window_session.h"
#include "app/window/app_exit.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "settings/preference_store.h"
#include "support/fake_http_server.h"
#include "support/profile_writer.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

constexpr double kPlateauBudgetMb = 300;
constexpr double kGrowthBudgetMbPerRound = 0.2;
constexpr int kPlateauFrom = 12;
constexpr int kQueueSongs = 200;
// What a round waits for before its memory is read: the pages the round let go are freed 2 s
// after the last page change.
constexpr int kSettleMs = 2600;

const char* const kUsage =
    "usage: bench_long_session [--rounds N] [--program PATH] [--profile DIR] [--shots DIR]\n"
    "  Runs the program's window under Xvfb over 100,000 songs for N rounds (default 60) of a sidebar\n"
    "  page, a wheel scroll, a search and the next song, and reads its resident memory after each.\n"
    "  Passes when the median from round 12 on is under 300 MB and does not grow.\n";

int fail(const QString& why)
{
    std::fprintf(stderr, "bench_long_session: %s\n", qPrintable(why));
    return 1;
}

QString run(const QString& tool, const QStringList& arguments, const QProcessEnvironment& env, QByteArray* out = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(tool, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return tool + QStringLiteral(" did not finish");
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()).trimmed();
    return {};
}

// The library of bench_startup, its server moved to `url`, and a queue of its first songs.
QString writeProfile(const QString& home, const QString& url)
{
    const QString startup = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_startup"));
    if (const QString failure = run(startup, {QStringLiteral("--runs"), QStringLiteral("0"), QStringLiteral("--profile"), home},
                                    QProcessEnvironment::systemEnvironment());
        !failure.isEmpty())
        return failure + QStringLiteral(" (build bench_startup too)");
    PreferenceStore::instance().open();
    test::storeCurrentSubsonicServer(url, QStringLiteral("bench-pass"), QStringLiteral("bench"));
    setAppDatabase(test::runTask(openDatabase()));
    QList<SongRow> rows;
    for (int i = 0; i < kQueueSongs; ++i) {
        if (std::optional<SongRow> row = test::runTask(songById(QStringLiteral("subsonic_S1_default_so%1").arg(i))))
            rows << *row;
    }
    if (rows.size() != kQueueSongs)
        return QStringLiteral("the profile holds %1 of the queue's songs").arg(rows.size());
    {
        test::PlayingQueue queue(rows, 0, 0s, 200s);
        test::runTask(saveQueueBeforeExit(queue.service));
    }
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
    return {};
}

// Where things are in the window, from its top left corner (the default 1000 × 600 frame).
struct Layout {
    QPoint window;
    QList<QPoint> pages{{70, 186}, {70, 224}, {70, 262}, {70, 300}, {70, 338}};   // Songs … Genres
    QPoint searchBox{91, 73};
    QPoint content{611, 321};
    QSize shot{1000, 600};
};

class Desktop {
public:
    explicit Desktop(QProcessEnvironment env) : m_env(std::move(env)) {}

    QString xdotool(const QStringList& arguments, QByteArray* out = nullptr) const
    {
        return run(QStringLiteral("xdotool"), arguments, m_env, out);
    }
    QString click(QPoint at) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                        QStringLiteral("1")});
    }
    // The window's picture, as the screen shows it; empty when it cannot be taken.
    QByteArray grab(const Layout& layout, const QString& display, const QString& keepAs = {}) const
    {
        QByteArray png;
        const QString size = QStringLiteral("%1x%2").arg(layout.shot.width()).arg(layout.shot.height());
        const QString input = QStringLiteral("%1+%2,%3").arg(display).arg(layout.window.x()).arg(layout.window.y());
        run(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                                       QStringLiteral("-video_size"), size, QStringLiteral("-i"), input, QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"),
                                       QStringLiteral("png"), QStringLiteral("pipe:1")},
            m_env, &png);
        if (!keepAs.isEmpty()) {
            QFile file(keepAs);
            if (file.open(QIODevice::WriteOnly))
                file.write(png);
        }
        return QCryptographicHash::hash(png, QCryptographicHash::Sha1);
    }

private:
    QProcessEnvironment m_env;
};

// The main window of process `pid` on the display: its top left corner.
std::optional<QPoint> windowOf(const Desktop& desktop, qint64 pid)
{
    QByteArray ids;
    desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)}, &ids);
    for (const QByteArray& id : ids.trimmed().split('\n')) {
        QByteArray shell;
        if (id.isEmpty() || !desktop.xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id)}, &shell).isEmpty())
            continue;
        QHash<QByteArray, int> values;
        for (const QByteArray& line : shell.split('\n'))
            values.insert(line.split('=').value(0), line.split('=').value(1).toInt());
        if (values.value("WIDTH") >= 1000 && values.value("HEIGHT") >= 600)
            return QPoint(values.value("X"), values.value("Y"));
    }
    return std::nullopt;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The least-squares slope of the values over their positions.
double slope(const QList<double>& values)
{
    const qsizetype n = values.size();
    if (n < 2)
        return 0;
    double meanX = (n - 1) / 2.0;
    double meanY = 0;
    for (double v : values)
        meanY += v / n;
    double num = 0;
    double den = 0;
    for (qsizetype i = 0; i < n; ++i) {
        num += (i - meanX) * (values[i] - meanY);
        den += (i - meanX) * (i - meanX);
    }
    return num / den;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 60;
    QString program;
    QString profile;
    QString shots;
    bench::CommandLine options(kUsage);
    options.option("rounds", &rounds);
    options.option("program", &program);
    options.option("profile", &profile);
    options.option("shots", &shots);
    if (int exitCode = 0; !options.read(argc, argv, &exitCode))
        return exitCode;
    QTemporaryDir temporary;
    const QString home = profile.isEmpty() ? temporary.path() : profile;
    test::usePerUserFolders(home);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/velorin"));
    if (rounds <= kPlateauFrom)
        return fail(QStringLiteral("--rounds must be more than %1").arg(kPlateauFrom));
    if (!shots.isEmpty())
        QDir().mkpath(shots);

    // A tone as long as the profile's longest song, answered to every stream request.
    const QString tone = QDir(home).filePath(QStringLiteral("tone.mp3"));
    if (QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), tone,
                                                  QStringLiteral("synth"), QStringLiteral("420"), QStringLiteral("sine"),
                                                  QStringLiteral("440")}) != 0)
        return fail(QStringLiteral("sox failed"));
    QFile toneFile(tone);
    if (!toneFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no tone"));
    test::FakeHttpServer server;
    server.route("*", QStringLiteral("/rest/stream"), test::FakeReply::ok(toneFile.readAll(), "audio/mpeg"));
    bench::ServerThread serverThread(server);
    if (const QString failure = writeProfile(home, server.baseUrl()); !failure.isEmpty())
        return fail(failure);

    bench::WindowSession session;
    if (const QString failure = session.start(program); !failure.isEmpty())
        return fail(failure);
    bench::MprisPlayer player(session.bus());
    player.call(QStringLiteral("Play"));
    if (!player.waitForStatus(QStringLiteral("Playing"), 30000))
        return fail(QStringLiteral("playback did not start"));
    const Desktop desktop(session.displayEnvironment());
    Layout layout;
    const std::optional<QPoint> window = windowOf(desktop, session.pid());
    if (!window)
        return fail(QStringLiteral("the main window is not on the display"));
    layout.window = *window;
    const auto at = [&layout](QPoint offset) { return layout.window + offset; };
    bench::wait(kSettleMs);
    const bench::ProcessMemory start = bench::processMemory(session.pid());
    const double startMb = start.own();
    std::printf("start: %.1f MB (rss %.1f, of it the sound server's %.1f; window shown, playing, 100,000 songs)\n", startMb,
                start.resident, start.soundServer);
    std::fflush(stdout);

    QList<double> resident;
    QByteArray lastSearch;
    for (int round = 1; round <= rounds; ++round) {
        const bool keep = !shots.isEmpty() && (round == 1 || round == rounds);
        const QString shotName = keep ? QDir(shots).filePath(QStringLiteral("round-%1-%2.png").arg(round)) : QString();
        desktop.click(at(layout.pages[(round - 1) % layout.pages.size()]));
        bench::wait(1200);
        desktop.xdotool({QStringLiteral("mousemove"), QString::number(at(layout.content).x()), QString::number(at(layout.content).y())});
        for (int turn = 0; turn < 6; ++turn) {
            desktop.xdotool({QStringLiteral("click"), QStringLiteral("5")});
            bench::wait(80);
        }
        const QByteArray page = desktop.grab(layout, session.display(), keep ? shotName.arg(QStringLiteral("page")) : QString());
        desktop.click(at(layout.searchBox));
        desktop.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        desktop.xdotool({QStringLiteral("type"), QStringLiteral("Song %1").arg(round)});
        desktop.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        bench::wait(1500);
        const QByteArray search = desktop.grab(layout, session.display(), keep ? shotName.arg(QStringLiteral("search")) : QString());
        // The window followed: the page differs from the search before it, the search from the page.
        if (page == lastSearch || search == page)
            return fail(QStringLiteral("round %1: the window did not change after the %2").arg(round).arg(search == page ? "search" : "page click"));
        lastSearch = search;
        const QString track = player.trackId();
        player.call(QStringLiteral("Next"));
        for (int i = 0; i < 50 && player.trackId() == track; ++i)
            bench::wait(200);
        if (player.trackId() == track)
            return fail(QStringLiteral("round %1: the next song did not come").arg(round));
        bench::wait(kSettleMs - 1000);
        if (!session.running())
            return fail(QStringLiteral("round %1: the program ended").arg(round));
        const bench::ProcessMemory memory = bench::processMemory(session.pid());
        resident << memory.own();
        std::printf("round %d: %.1f MB (rss %.1f), high-water %.1f MB\n", round, memory.own(), memory.resident, memory.highWater);
        std::fflush(stdout);
    }
    const bench::ProcessMemory end = bench::processMemory(session.pid());
    const QList<double> plateau = resident.mid(kPlateauFrom - 1);
    const double plateauMb = median(plateau);
    const double growth = slope(plateau);
    std::printf("resident MB: start %.1f, plateau %.1f (median of rounds %d-%d), max %.1f, growth %.2f per round, "
                "high-water %.1f (limits %.0f MB, %.1f MB per round)\n",
                startMb, plateauMb, kPlateauFrom, rounds, *std::max_element(plateau.begin(), plateau.end()), growth,
                end.highWater, kPlateauBudgetMb, kGrowthBudgetMbPerRound);
    const bool pass = plateauMb < kPlateauBudgetMb && growth <= kGrowthBudgetMbPerRound;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
