// A long session in the real program, as a user has one: the window on a private X display over a
// library of 100,000 songs that the program itself copied from a server (a first start that signs
// in and syncs, then the session's start), the sound through a JACK server with its dummy driver,
// and rounds of what a user does most: a page opened from the sidebar (each of its six library
// pages in turn, Suggestion among them), a turn of the mouse wheel in it, a search typed into the
// search box and sent, and the next song from the desktop's media controls (MPRIS). The server is
// a fake Subsonic server on 127.0.0.1 on a thread of this process with the library of a large real
// one (titles and names in Latin, accented Latin and Chinese, 32-hex ids in no order), a picture
// for each album's cover and a generated tone for every stream; the queue holds 200 songs.
// The program's resident memory is read at the end of each round, once it has settled, less the
// JACK server's shared segment (the sound server's buffers, mapped into each of its clients). From
// round 12 on, the median must stay under 300 MB, and the rounds must not make it grow.
// Then a walk that never goes home: 200 clicks on the five library pages of the sidebar in turn
// (Suggestion, which empties the history, not among them), each with a turn of the wheel, so
// every click leaves one more page under the others. Its memory is read every 10 clicks; from
// click 100 on its median must stay under 300 MB and must not grow.
//   bench_long_session [--rounds N] [--clicks N] [--program PATH] [--profile DIR] [--shots DIR]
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
#include "server_sync/generated_library.h"
#include "support/fake_http_server.h"
#include "support/profile_writer.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

constexpr double kPlateauBudgetMb = 300;
constexpr double kGrowthBudgetMbPerRound = 0.2;
constexpr int kPlateauFrom = 12;
// The walk without Suggestion: its memory read every kClicksPerReading clicks, its plateau from
// click kWalkPlateauFrom on.
constexpr int kClicksPerReading = 10;
constexpr int kWalkPlateauFrom = 100;
constexpr int kQueueSongs = 200;
constexpr int kLibrarySongs = 100000;
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("bench-pass");
// What a round waits for before its memory is read: the pages the round let go are freed 2 s
// after the last page change.
constexpr int kSettleMs = 2600;

const char* const kUsage =
    "usage: bench_long_session [--rounds N] [--clicks N] [--program PATH] [--profile DIR] [--shots DIR]\n"
    "  Runs the program's window under Xvfb over 100,000 songs for N rounds (default 60) of a sidebar\n"
    "  page, a wheel scroll, a search and the next song, and reads its resident memory after each;\n"
    "  then N clicks (default 200) on the sidebar's library pages without Suggestion, each with a\n"
    "  wheel scroll, reading the memory every 10. Passes when the median of each (from round 12,\n"
    "  from click 100) is under 300 MB and does not grow.\n";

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

// A cover as a server sends one: a 300 × 300 JPEG of its own colours for each id.
QByteArray coverPicture(const QString& id)
{
    const quint64 h = test::generated::mixed(qHash(id));
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 300);
    gradient.setColorAt(0, QColor::fromHsv(int(h % 360), 160, 220));
    gradient.setColorAt(1, QColor::fromHsv(int((h >> 16) % 360), 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor::fromHsv(int((h >> 32) % 360), 90, 250));
    for (int i = 0; i < 12; ++i)
        painter.drawEllipse(QPoint(int((h >> i) % 300), int((h >> (i + 20)) % 300)), 20 + i * 6, 20 + i * 6);
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

// The server a user signs in to: the generated library of a large real one, with covers, and a
// tone for every stream.
struct LibraryServer {
    explicit LibraryServer(const QByteArray& tone) : subsonic(kUser, kPassword, QStringLiteral("Velorin"))
    {
        auto library = std::make_shared<test::GeneratedLibrary>();
        library->songs = kLibrarySongs;
        library->scrambled = true;
        library->covers = true;
        library->playlists = 20;
        test::serveGeneratedLibrary(subsonic, library);
        subsonic.reply(QStringLiteral("getCoverArt"), [](const test::RecordedRequest& request) {
            return test::FakeReply::ok(coverPicture(request.query(QStringLiteral("id"))), "image/jpeg");
        });
        subsonic.reply(QStringLiteral("stream"), test::FakeReply::ok(tone, "audio/mpeg"));
        // songs without lyrics, as most of a real library is
        subsonic.answer(QStringLiteral("getLyrics"), QByteArray("<lyrics/>"));
        // the plays reported as a song goes on
        subsonic.answer(QStringLiteral("scrobble"), QByteArray());
        QByteArray genres = "<genres>";
        for (const char* name : {"Rock", "Pop", "Jazz", "Classical", "Electronic", "Hip-Hop", "Folk", "Blues", "Metal",
                                 "Soundtrack", "民谣", "流行", "摇滚", "Chanson", "Ambient", "Soul", "Reggae", "Country"})
            genres += "<genre songCount=\"" + QByteArray::number(kLibrarySongs / 18) + "\" albumCount=\""
                + QByteArray::number(kLibrarySongs / 18 / 12) + "\">" + name + "</genre>";
        subsonic.answer(QStringLiteral("getGenres"), genres + "</genres>");
    }
    test::FakeSubsonicServer subsonic;
};

// The rows of `table` in the program's database, read beside the running program; -1 when it
// cannot be read yet.
qint64 storedRows(const QString& table)
{
    sqlite3* db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(databaseFilePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM %1").arg(table).toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// A first start of the program over a profile with only the server: it copies the library.
QString syncLibrary(const QString& program, const QString& url)
{
    PreferenceStore::instance().open();
    test::storeCurrentSubsonicServer(url, kPassword, QStringLiteral("bench"));
    PreferenceStore::instance().close();
    QElapsedTimer clock;
    clock.start();
    bench::WindowSession first;
    if (const QString failure = first.start(program); !failure.isEmpty())
        return QStringLiteral("first start: ") + failure;
    const auto copied = [] {
        return storedRows(QStringLiteral("song")) == kLibrarySongs && storedRows(QStringLiteral("album")) > 8000
            && storedRows(QStringLiteral("artist")) >= 2000 && storedRows(QStringLiteral("song_list")) >= 20;
    };
    while (!copied() && clock.elapsed() < 600000 && first.running())
        bench::wait(500);
    if (!copied())
        return QStringLiteral("the first start did not copy the library (%1 songs, %2 albums)")
            .arg(storedRows(QStringLiteral("song")))
            .arg(storedRows(QStringLiteral("album")));
    // what the sync does after its last rows (the list statistics, the home page's picks)
    bench::wait(5000);
    std::printf("library copied by the program in %.1f s\n", clock.elapsed() / 1000.0);
    std::fflush(stdout);
    return {};
}

// The library the program copied, and a queue of 200 of its songs, as a session starts.
QString writeQueue()
{
    PreferenceStore::instance().open();
    setAppDatabase(test::runTask(openDatabase()));
    QList<SongRow> rows;
    const SqlRows ids = test::runTask(requireAppDatabase()->rawQuery(
        QStringLiteral("SELECT _id FROM song ORDER BY title_alpha, _id LIMIT ?"), {kQueueSongs}));
    for (const SqlRow& id : ids) {
        if (std::optional<SongRow> row = test::runTask(songById(id.value(QStringLiteral("_id")).toString())))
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
    QList<QPoint> pages{{70, 110}, {70, 186}, {70, 224}, {70, 262}, {70, 300}, {70, 338}};   // Suggestion, Songs … Genres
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

// What a round searches for: a word of the library's titles and names, different round to round.
QString searchOf(int round)
{
    static const QStringList words{QStringLiteral("River"), QStringLiteral("Café"), QStringLiteral("晴天"),
                                   QStringLiteral("Echo 4"), QStringLiteral("Señora"), QStringLiteral("月亮"),
                                   QStringLiteral("Velvet Harbour"), QStringLiteral("Zürich"), QStringLiteral("Signal"),
                                   QStringLiteral("夜曲"), QStringLiteral("Mañana 7"), QStringLiteral("Rêverie")};
    return words[(round - 1) % words.size()];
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

// The figures of one walk's readings from `from` on (positions from 0): plateau (median), most,
// growth per reading; whether they are within the limits.
struct WalkFigures {
    double plateau = -1;
    double most = -1;
    double growth = 0;
    bool within() const { return plateau < kPlateauBudgetMb && growth <= kGrowthBudgetMbPerRound; }
};

WalkFigures figuresOf(const QList<double>& readings, qsizetype from)
{
    const QList<double> plateau = readings.mid(from);
    WalkFigures figures;
    if (plateau.isEmpty())
        return figures;
    figures.plateau = median(plateau);
    figures.most = *std::max_element(plateau.begin(), plateau.end());
    figures.growth = slope(plateau);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 60;
    int clicks = 200;
    QString program;
    QString profile;
    QString shots;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("rounds", &rounds);
    commandLine.option("clicks", &clicks);
    commandLine.option("program", &program);
    commandLine.option("profile", &profile);
    commandLine.option("shots", &shots);
    if (int exitCode = 0; !commandLine.read(argc, argv, &exitCode))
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
    if (clicks < kWalkPlateauFrom + 3 * kClicksPerReading)
        return fail(QStringLiteral("--clicks must be at least %1").arg(kWalkPlateauFrom + 3 * kClicksPerReading));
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
    LibraryServer server(toneFile.readAll());
    // What the program asked that the server could not answer, with a failure.
    const auto failWith = [&server](const QString& why) {
        for (const QString& problem : server.subsonic.problems().mid(0, 10))
            std::fprintf(stderr, "server: %s\n", qPrintable(problem));
        return fail(why);
    };
    bench::ServerThread serverThread(server.subsonic.http());
    if (const QString failure = syncLibrary(program, server.subsonic.baseUrl()); !failure.isEmpty())
        return failWith(failure);
    if (const QString failure = writeQueue(); !failure.isEmpty())
        return failWith(failure);

    bench::WindowSession session;
    if (const QString failure = session.start(program); !failure.isEmpty())
        return failWith(failure);
    bench::MprisPlayer player(session.bus());
    player.call(QStringLiteral("Play"));
    if (!player.waitForStatus(QStringLiteral("Playing"), 30000))
        return failWith(QStringLiteral("playback did not start"));
    const Desktop desktop(session.displayEnvironment());
    Layout layout;
    const std::optional<QPoint> window = windowOf(desktop, session.pid());
    if (!window)
        return failWith(QStringLiteral("the main window is not on the display"));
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
        desktop.xdotool({QStringLiteral("type"), searchOf(round)});
        desktop.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        bench::wait(1500);
        const QByteArray search = desktop.grab(layout, session.display(), keep ? shotName.arg(QStringLiteral("search")) : QString());
        // The window followed: the page differs from the search before it, the search from the page.
        if (page == lastSearch || search == page)
            return failWith(QStringLiteral("round %1: the window did not change after the %2").arg(round).arg(search == page ? "search" : "page click"));
        lastSearch = search;
        const QString track = player.trackId();
        player.call(QStringLiteral("Next"));
        for (int i = 0; i < 50 && player.trackId() == track; ++i)
            bench::wait(200);
        if (player.trackId() == track)
            return failWith(QStringLiteral("round %1: the next song did not come").arg(round));
        bench::wait(kSettleMs - 1000);
        if (!session.running())
            return failWith(QStringLiteral("round %1: the program ended").arg(round));
        const bench::ProcessMemory memory = bench::processMemory(session.pid());
        resident << memory.own();
        std::printf("round %d: %.1f MB (rss %.1f), high-water %.1f MB\n", round, memory.own(), memory.resident, memory.highWater);
        std::fflush(stdout);
    }
    const WalkFigures withHome = figuresOf(resident, kPlateauFrom - 1);
    std::printf("resident MB: start %.1f, plateau %.1f (median of rounds %d-%d), max %.1f, growth %.2f per round "
                "(limits %.0f MB, %.1f MB per round)\n",
                startMb, withHome.plateau, kPlateauFrom, rounds, withHome.most, withHome.growth, kPlateauBudgetMb,
                kGrowthBudgetMbPerRound);
    std::fflush(stdout);

    // The walk that never goes home: Songs, Albums, Artists, Folders and Genres in turn.
    const QList<QPoint> library = layout.pages.mid(1);
    QList<double> walk;
    QByteArray lastPage = lastSearch;
    for (int click = 1; click <= clicks; ++click) {
        const bool keep = !shots.isEmpty() && click == clicks;
        desktop.click(at(library[(click - 1) % library.size()]));
        bench::wait(1200);
        desktop.xdotool({QStringLiteral("mousemove"), QString::number(at(layout.content).x()), QString::number(at(layout.content).y())});
        for (int turn = 0; turn < 3; ++turn) {
            desktop.xdotool({QStringLiteral("click"), QStringLiteral("5")});
            bench::wait(80);
        }
        const QByteArray page = desktop.grab(layout, session.display(),
                                             keep ? QDir(shots).filePath(QStringLiteral("click-%1.png").arg(click)) : QString());
        if (page == lastPage)
            return failWith(QStringLiteral("click %1: the window did not change").arg(click));
        lastPage = page;
        if (!session.running())
            return failWith(QStringLiteral("click %1: the program ended").arg(click));
        if (click % kClicksPerReading != 0)
            continue;
        bench::wait(kSettleMs);
        const bench::ProcessMemory memory = bench::processMemory(session.pid());
        walk << memory.own();
        std::printf("click %d: %.1f MB (rss %.1f), high-water %.1f MB\n", click, memory.own(), memory.resident,
                    memory.highWater);
        std::fflush(stdout);
    }
    const WalkFigures away = figuresOf(walk, kWalkPlateauFrom / kClicksPerReading - 1);

    const bench::ProcessMemory end = bench::processMemory(session.pid());
    std::printf("resident MB: start %.1f, plateau %.1f (median of rounds %d-%d), max %.1f, growth %.2f per round; "
                "without Suggestion plateau %.1f (median of clicks %d-%d), max %.1f, growth %.2f per %d clicks; "
                "high-water %.1f (limits %.0f MB, %.1f MB per round)\n",
                startMb, withHome.plateau, kPlateauFrom, rounds, withHome.most, withHome.growth, away.plateau,
                kWalkPlateauFrom, clicks - clicks % kClicksPerReading, away.most, away.growth, kClicksPerReading,
                end.highWater, kPlateauBudgetMb, kGrowthBudgetMbPerRound);
    const QStringList problems = server.subsonic.problems();
    for (const QString& problem : problems.mid(0, 10))
        std::printf("server: %s\n", qPrintable(problem));
    const bool pass = withHome.within() && away.within() && problems.isEmpty();
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 2;
}
