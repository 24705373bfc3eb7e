// Serves the generated library of bench_sync (random 32-hex ids, mixed-script titles, dates in
// no order) from a process of its own, so `bench_sync --url`, bench_sync_limit and other
// programs can be measured against the same server. Prints "url=<base url>" once listening,
// then serves until the time is up or standard input closes. With --open-subsonic the Subsonic
// server announces OpenSubsonic and answers "f=json" in JSON (the default stays XML, so figures
// stay comparable with earlier runs). The Subsonic server's song and album pages are made ahead,
// once for each state of the library, so a client waits for nothing but their transfer.
// --playlists and --playlist-songs give the library that many playlists of that many entries
// (by default 3 of 20, as bench_sync's own).
//   bench_sync_server [--songs N] [--kind subsonic|navidrome] [--seconds S] [--open-subsonic]
//                     [--playlists N] [--playlist-songs N]
// /bench/change changes the library while it serves (see below).
// The account is user "ann", password "bench-pass" (a fake on loopback, nothing to protect).
#include "kit/command_line.h"
#include "prebuilt_list_pages.h"

#include "server_sync/generated_library.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

using namespace velorin::test;

namespace {

const char* const kUsage = "usage: bench_sync_server [--songs N] [--kind subsonic|navidrome] [--seconds S] [--open-subsonic]\n"
                           "                         [--playlists N] [--playlist-songs N]\n";
// The page size of the library sync and of bench_sync_limit.
constexpr int kPageSize = 500;

} // namespace

int main(int argc, char** argv)
{
    int songs = 100000;
    int seconds = 1800;
    QString kind = QStringLiteral("subsonic");
    bool openSubsonic = false;
    auto library = std::make_shared<GeneratedLibrary>();
    velorin::bench::CommandLine commandLine(kUsage);
    commandLine.option("songs", &songs);
    commandLine.option("seconds", &seconds);
    commandLine.option("kind", &kind);
    commandLine.flag("open-subsonic", &openSubsonic);
    commandLine.option("playlists", &library->playlists);
    commandLine.option("playlist-songs", &library->songsPerPlaylist);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    if (songs < 1 || seconds < 1 || library->playlists < 0 || library->songsPerPlaylist < 0
        || (kind != QLatin1String("subsonic") && kind != QLatin1String("navidrome"))) {
        std::fprintf(stderr, "bench_sync_server: a positive --songs and --seconds, no negative playlist shape, "
                             "and --kind subsonic or navidrome\n");
        return 1;
    }
    library->songs = songs;
    library->scrambled = true;
    const QString user = QStringLiteral("ann");
    const QString password = QStringLiteral("bench-pass");
    std::unique_ptr<FakeSubsonicServer> subsonic;
    std::unique_ptr<FakeNavidromeServer> navidrome;
    QList<std::shared_ptr<velorin::bench::PrebuiltListPages>> pages;
    QString url;
    if (kind == QLatin1String("navidrome")) {
        navidrome = std::make_unique<FakeNavidromeServer>(user, password);
        serveGeneratedLibrary(*navidrome, library);
        url = navidrome->baseUrl();
    } else {
        subsonic = std::make_unique<FakeSubsonicServer>(user, password, QStringLiteral("Velorin"));
        subsonic->setOpenSubsonic(openSubsonic);
        serveGeneratedLibrary(*subsonic, library);
        using velorin::bench::PrebuiltListPages;
        for (const PrebuiltListPages::List& list : {PrebuiltListPages::songs(), PrebuiltListPages::albums()}) {
            auto prebuilt = std::make_shared<PrebuiltListPages>(*subsonic, library, list, kPageSize);
            subsonic->reply(list.endpoint, [prebuilt](const RecordedRequest& request) { return prebuilt->answer(request); });
            pages << prebuilt;
        }
        url = subsonic->baseUrl();
    }
    // GET /bench/change?add=N&retitle=N&reset=1 changes the library between two syncs of
    // bench_sync: songs added at the end of the list, titles edited, or the library as it began.
    // It answers once the change is made.
    const int initialSongs = songs;
    FakeHttpServer& http = subsonic ? subsonic->http() : navidrome->http();
    http.route("GET", QStringLiteral("/bench/change"), [library, initialSongs, pages](const RecordedRequest& request) {
        if (request.query(QStringLiteral("reset")) == QLatin1String("1")) {
            library->songs = initialSongs;
            library->retitled = 0;
        }
        library->songs += generated::intQuery(request, QStringLiteral("add"), 0);
        library->retitled = qMin(library->songs, library->retitled + generated::intQuery(request, QStringLiteral("retitle"), 0));
        for (const auto& prebuilt : pages)
            prebuilt->rebuild();
        FakeReply reply;
        reply.body = "songs=" + QByteArray::number(library->songs) + "\n";
        return reply;
    });
    std::printf("url=%s\n", qPrintable(url));
    std::fflush(stdout);

    QTimer::singleShot(qint64(seconds) * 1000, &app, &QCoreApplication::quit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    const int rc = app.exec();
    const QStringList problems = subsonic ? subsonic->problems() : navidrome->problems();
    for (const QString& problem : problems.mid(0, 20))
        std::fprintf(stderr, "bench_sync_server: %s\n", qPrintable(problem));
    return problems.isEmpty() ? rc : 1;
}
