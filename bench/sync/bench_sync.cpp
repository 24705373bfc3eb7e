// Synchronises a library into a fresh database: sign-in, then a forced full synchronisation.
// By default from a generated library (random 32-hex ids, mixed-script titles, dates in no
// order) served by a fake on loopback in this process; with --url from any running server, so
// the figure compares with other programs on the same server. Then, with 1 % of the library
// changed on the server (songs added at the end, then titles edited), an incremental and a
// forced synchronisation, then 1 % more songs with incremental sync off (the default: the new
// songs sit amid the title order, and the list is read again). For each it prints the seconds,
// the longest time the UI loop was kept
// from running (a 10 ms timer on it), the bytes handed to write calls and the bytes of them that
// reached storage, and the peak memory so far.
//   bench_sync [--songs N] [--kind subsonic|navidrome|jellyfin|emby|audioStation|plex]
//   bench_sync --url URL --user U --password P [--kind subsonic|navidrome|jellyfin|emby]
// The password is taken from the command line or, when --password is "-", from standard input.
#include "kit/command_line.h"
#include "base/event_bus.h"
#include "base/network_state.h"
#include "model/background_task_event.h"
#include "base/secret_mask.h"
#include "fakes/audio_station/fake_dsm.h"
#include "kit/stream_service.h"
#include "fakes/jellyfin/media_browser_fake.h"
#include "fakes/plex/plex_account_fake.h"
#include "fakes/plex/plex_media_server_fake.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "server/config/music_service_config.h"
#include "server/audio_station/register_audio_station_service.h"
#include "server/data/list_indexes.h"
#include "server/jellyfin/register_media_browser_services.h"
#include "server/music_service_manager.h"
#include "server/plex/plex_account_endpoint.h"
#include "server/plex/plex_service.h"
#include "server/signin/sign_in.h"
#include "server/subsonic/subsonic_factories.h"
#include "server/sync/library_sync.h"
#include "server_sync/generated_library.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace velorin;
using namespace velorin::test;

namespace {

constexpr qint64 kStallBudgetMs = 50;
constexpr double kPeakMemoryBudgetMb = 150;
constexpr double kAddedSyncBudgetSeconds = 1;

const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("bench-pass");
const char* const kUsage = "usage: bench_sync [--songs N] [--kind subsonic|navidrome|jellyfin|emby|audioStation|plex]\n"
                           "       bench_sync --url URL --user U --password P|- [--kind subsonic|navidrome|jellyfin|emby]\n";

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// What this process wrote so far, from /proc: the bytes it handed to write calls (the database
// file, its WAL, its temporary files), and the bytes of those that reach storage (less what a
// truncated or deleted file took back before it was written out, as a sort's temporary file).
struct BytesWritten {
    qint64 handed = 0;
    qint64 stored = 0;
};

BytesWritten bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return {};
    qint64 storage = 0;
    qint64 cancelled = 0;
    BytesWritten bytes;
    for (const QByteArray& line : io.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon);
        const qint64 value = line.mid(colon + 1).trimmed().toLongLong();
        if (name == "wchar")
            bytes.handed = value;
        else if (name == "write_bytes")
            storage = value;
        else if (name == "cancelled_write_bytes")
            cancelled = value;
    }
    bytes.stored = storage - cancelled;
    return bytes;
}

struct SyncFigures {
    double seconds = 0;
    qint64 stallMs = 0;
    // The longest the UI loop's own thread ran between two ticks: the stall that code on it
    // caused, apart from the time a loaded machine gave the thread no core.
    qint64 busyMs = 0;
    double writtenMb = 0;   // handed to write calls
    double storedMb = 0;    // of those, reached storage
    double peakMb = 0;
    QStringList phases;  // "songs=1.20" …
};

// Asks bench_sync_server at `url` to change its library (`what`: its /bench/change query);
// false when the server has no such control (a real server).
bool benchServerChange(const QString& url, const QString& what)
{
    QNetworkAccessManager network;
    QUrl target(url);
    target.setPath(QStringLiteral("/bench/change"));
    target.setQuery(what);
    QNetworkReply* reply = network.get(QNetworkRequest(target));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool changed = reply->isFinished() && reply->error() == QNetworkReply::NoError && reply->readAll().startsWith("songs=");
    reply->abort();
    reply->deleteLater();
    return changed;
}

qint64 stored(const QString& table)
{
    return runTask(appDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS n FROM ") + table))
        .first()
        .value(QStringLiteral("n"))
        .toLongLong();
}

int fail(const QString& why)
{
    std::fprintf(stderr, "bench_sync: %s\n", qPrintable(why));
    setAppDatabase(nullptr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int songs = 100000;
    QString kind = QStringLiteral("subsonic");
    QString url;
    QString user = kUser;
    QString password = kPassword;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("songs", &songs);
    commandLine.option("kind", &kind);
    commandLine.option("url", &url);
    commandLine.option("user", &user);
    commandLine.option("password", &password);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    if (songs < 1)
        return fail(QStringLiteral("--songs needs a positive number"));
    const bool external = !url.isEmpty();
    if (external && password == QLatin1String("-")) {
        std::string line;
        std::getline(std::cin, line);
        password = QString::fromStdString(line);
    }
    const std::optional<MusicServerType> serverType = enumFromName<MusicServerType>(kind);
    if (!serverType)
        return fail(QStringLiteral("no generated library for the kind ") + kind);
    const bool navidrome = *serverType == MusicServerType::navidrome;
    const bool mediaBrowser = *serverType == MusicServerType::jellyfin || *serverType == MusicServerType::emby;
    const bool audioStation = *serverType == MusicServerType::audioStation;
    const bool plex = *serverType == MusicServerType::plex;

    TempAppFolder folder;
    PreferenceStore::instance().open(QDir(folder.support()).filePath(QStringLiteral("preferences.json")));
    GlobalSettings::instance().reset();
    setAppLocale(QLocale(QStringLiteral("en")));
    NetworkState::instance().onConnectivityChanged({ConnectivityType::ethernet});
    setAppDatabase(runTask(openDatabase()));
    // As start-up does, so the sync pays for the list indexes it keeps up.
    runTask(ensureSongListIndexes());
    registerSubsonicFamilyFactories();
    registerMediaBrowserServices();
    registerAudioStationService();
    registerPlexService();

    if (external && (plex || audioStation))
        return fail(QStringLiteral("--url takes subsonic, navidrome, jellyfin or emby"));

    auto library = std::make_shared<GeneratedLibrary>();
    library->songs = songs;
    library->scrambled = true;
    FakeSubsonicServer subsonic(kUser, kPassword, QStringLiteral("Velorin"));
    FakeNavidromeServer navidromeServer(kUser, kPassword);
    // The same shape as the Subsonic library: albums of 12, at most 2000 artists, 3 playlists of 20.
    MediaBrowserFake mediaServer(*serverType == MusicServerType::emby);
    mediaServer.identity.device = QStringLiteral("pc");
    mediaServer.identity.deviceId = QStringLiteral("bench");
    mediaServer.identity.version = QStringLiteral("1.0.0");
    mediaServer.username = kUser;
    mediaServer.password = kPassword;
    FakeDsm dsm;
    dsm.deviceName = QStringLiteral("pc");
    dsm.username = kUser;
    dsm.password = kPassword;
    // Plex: the account service lists one server, whose local connection reaches the media server.
    PlexAccountFake plexAccount;
    PlexMediaServerFake plexServer;
    for (PlexClientIdentity* plexIdentity : {&plexAccount.identity, &plexServer.identity}) {
        plexIdentity->clientIdentifier = QStringLiteral("bench");
        plexIdentity->version = QStringLiteral("1.0.0");
        plexIdentity->device = plexIdentity->deviceName = QStringLiteral("pc");
    }
    plexAccount.login = kUser;
    plexAccount.password = kPassword;
    // Every fake answers on a thread of its own, as a real server runs beside the program: on the
    // UI loop its replies, built item by item, would be counted as the program's stall.
    std::optional<bench::ServerThread> serverThread;
    if (external) {
        // Nothing generated: the running server's library is synchronised.
    } else if (plex) {
        plexServer.generateLibrary(songs, library->albums(), library->artistCount(), library->playlists,
                                   library->songsPerPlaylist);
        plexAccount.resources = {PlexAccountFake::serverResource(QStringLiteral("Bench"), plexServer.port())};
        setPlexAccountBaseUrl(plexAccount.baseUrl());
    } else if (audioStation)
        dsm.generateLibrary(songs, library->albums(), library->artistCount(), library->playlists,
                            library->songsPerPlaylist);
    else if (mediaBrowser)
        mediaServer.generateLibrary(songs, library->albums(), library->artistCount(), library->playlists,
                                    library->songsPerPlaylist);
    else if (navidrome)
        serveGeneratedLibrary(navidromeServer, library);
    else
        serveGeneratedLibrary(subsonic, library);
    const QString address = external ? url
                            : audioStation ? dsm.baseUrl()
                            : mediaBrowser ? mediaServer.baseUrl()
                                           : navidrome ? navidromeServer.baseUrl() : subsonic.baseUrl();
    FakeHttpServer* server = external ? nullptr
                             : plex ? &plexServer.http()
                             : audioStation ? &dsm.http()
                             : mediaBrowser ? &mediaServer.http()
                             : navidrome ? &navidromeServer.http() : &subsonic.http();
    // The Plex account service answers only at sign-in and stays on this loop.
    if (server)
        serverThread.emplace(*server);
    const auto problems = [&] {
        if (external)
            return QStringList();
        if (plex)
            return plexAccount.problems() + plexServer.problems();
        return audioStation ? dsm.problems()
               : mediaBrowser ? mediaServer.problems()
                              : navidrome ? navidromeServer.problems() : subsonic.problems();
    };

    MusicServiceConfig::Identity identity{QStringLiteral("bench"), QStringLiteral("Velorin"), QStringLiteral("1.0.0"),
                                          QStringLiteral("pc"), QStringLiteral("Linux"), QStringLiteral("pc")};
    MusicServiceConfig config(identity, std::nullopt, {});
    musicServiceManager().loadConfig(config);

    SignInModel model;
    model.serverType = serverType;
    SignInArgs signInArgs;
    // Plex is reached through the account's server list alone: an address of another server would
    // join its hosts and could win the host race.
    if (!plex) {
        signInArgs.address = address;
        signInArgs.addressOrId = address;
    }
    signInArgs.username = user;
    signInArgs.password = password;
    runTask(signIn(model, signInArgs), 30000);
    if (plex && model.loginState() == LoginState::selectPlexServer) {
        PlexServerPicker picker(model);
        runTask(retryConnection(picker), 30000);
    }
    if (model.loginState() != LoginState::success)
        return fail(QStringLiteral("sign-in failed: ") + maskSecrets(model.message().value_or(QStringLiteral("no message"))));

    // While a sync runs, a 10 ms timer on the UI loop measures how long the loop was kept from
    // running, and how much of that the loop's thread spent running code.
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    };
    QElapsedTimer sinceTick;
    qint64 longestStallMs = 0;
    double cpuAtTick = 0;
    double longestBusyMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = qMax(longestStallMs, sinceTick.restart() - 10);
        const double cpu = threadCpuMs();
        longestBusyMs = qMax(longestBusyMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
    });

    // When each phase started and ended, from the progress events the sync posts.
    QElapsedTimer wall;
    const QList<QPair<BackgroundTaskType, const char*>> phases{{BackgroundTaskType::loadingSong, "songs"},
                                                             {BackgroundTaskType::loadingAlbum, "albums"},
                                                             {BackgroundTaskType::loadingArtist, "artists"},
                                                             {BackgroundTaskType::loadingSongList, "playlists"}};
    QMap<BackgroundTaskType, QPair<qint64, qint64>> phaseSpans;
    QObject phaseContext;
    const Subscription phaseEvents = appEventBus().on<BackgroundTaskEvent>(&phaseContext, [&](const BackgroundTaskEvent& e) {
        auto& span = phaseSpans[e.type];
        if (e.running && span.first == 0)
            span.first = wall.elapsed() + 1;
        else if (!e.running)
            span.second = wall.elapsed() + 1;
    });
    // One synchronisation, timed, with the longest stall of the UI loop and the bytes written meanwhile.
    const auto measure = [&](bool force) {
        SyncFigures figures;
        phaseSpans.clear();
        longestStallMs = 0;
        longestBusyMs = 0;
        cpuAtTick = threadCpuMs();
        const BytesWritten writtenBefore = bytesWritten();
        wall.start();
        sinceTick.start();
        ticker.start();
        runTask(syncLibrary(librarySyncService(), nullptr, force), 600000);
        figures.seconds = wall.elapsed() / 1000.0;
        ticker.stop();
        appEventBus().drain();
        figures.stallMs = qMax<qint64>(0, longestStallMs);
        figures.busyMs = qint64(longestBusyMs + 0.5);
        const BytesWritten writtenAfter = bytesWritten();
        figures.writtenMb = (writtenAfter.handed - writtenBefore.handed) / 1048576.0;
        figures.storedMb = (writtenAfter.stored - writtenBefore.stored) / 1048576.0;
        figures.peakMb = peakRssMb();
        for (const auto& [type, name] : phases) {
            const auto span = phaseSpans.value(type);
            if (span.first > 0 && span.second >= span.first)
                figures.phases << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg((span.second - span.first) / 1000.0, 0, 'f', 2);
        }
        return figures;
    };

    const SyncFigures first = measure(true);

    // Nothing changed since: a synchronisation that only asks the status and the counts.
    QElapsedTimer incremental;
    incremental.start();
    runTask(syncLibrary(librarySyncService(), nullptr, false), 600000);
    const double incrementalSeconds = incremental.elapsed() / 1000.0;

    const qint64 songRows = stored(QStringLiteral("song"));
    if (external && songRows == 0)
        return fail(QStringLiteral("the server listed no songs"));
    if (external)
        songs = int(songRows);
    else if (songRows != songs)
        return fail(QStringLiteral("stored %1 songs of %2").arg(songRows).arg(songs));

    // 1 % of the library changed on the server: songs added at the end (an incremental sync
    // finds them), then titles edited (a forced sync rewrites them). A server of this process
    // is changed directly; bench_sync_server through its /bench/change.
    const int changed = qMax(1, songs / 100);
    const auto changeLibrary = [&](const QString& what) {
        if (!external) {
            // The Subsonic and Navidrome fakes serve the library as it is now; the others serve
            // it as it was when they were set up.
            if (mediaBrowser || audioStation || plex)
                return false;
            const QUrlQuery query(what);
            serverThread->run([&] {
                library->songs += query.queryItemValue(QStringLiteral("add")).toInt();
                library->retitled =
                    qMin(library->songs, library->retitled + query.queryItemValue(QStringLiteral("retitle")).toInt());
            });
            return true;
        }
        return benchServerChange(url, what);
    };
    std::optional<SyncFigures> grown;
    std::optional<SyncFigures> resynced;
    std::optional<SyncFigures> addedOff;
    if (changeLibrary(QStringLiteral("add=%1").arg(changed))) {
        GlobalSettings::instance().dataFetch.incrementalSync = true;
        grown = measure(false);
        GlobalSettings::instance().dataFetch.incrementalSync = false;
        if (stored(QStringLiteral("song")) != songs + changed)
            return fail(QStringLiteral("after %1 songs were added, stored %2 of %3")
                            .arg(changed)
                            .arg(stored(QStringLiteral("song")))
                            .arg(songs + changed));
        if (changeLibrary(QStringLiteral("retitle=%1").arg(changed))) {
            resynced = measure(true);
            const qint64 edited = runTask(appDatabase()->rawQuery(
                                              QStringLiteral("SELECT count(*) AS n FROM song WHERE title LIKE '%(edit)'")))
                                      .first()
                                      .value(QStringLiteral("n"))
                                      .toLongLong();
            if (edited != changed)
                return fail(QStringLiteral("after %1 titles were edited, %2 edited titles stored").arg(changed).arg(edited));
        }
        if (changeLibrary(QStringLiteral("add=%1").arg(changed))) {
            addedOff = measure(false);
            if (stored(QStringLiteral("song")) != songs + 2 * changed)
                return fail(QStringLiteral("after %1 more songs were added with incremental sync off, stored %2 of %3")
                                .arg(changed)
                                .arg(stored(QStringLiteral("song")))
                                .arg(songs + 2 * changed));
        }
        if (external)
            benchServerChange(url, QStringLiteral("reset=1"));
    }
    serverThread.reset();
    if (!problems().isEmpty())
        return fail(QStringLiteral("the fake server saw: ") + problems().join(QStringLiteral("; ")));
    std::printf("albums=%lld artists=%lld playlists=%lld folders=%lld longest_ui_stall_ms=%lld\n",
                stored(QStringLiteral("album")), stored(QStringLiteral("artist")), stored(QStringLiteral("song_list")),
                stored(QStringLiteral("folder")), first.stallMs);
    std::printf("phase_seconds %s\n", qPrintable(first.phases.join(QLatin1Char(' '))));
    const auto line = [](const char* name, const SyncFigures& f) {
        std::printf("sync=%s seconds=%.2f longest_ui_stall_ms=%lld longest_ui_busy_ms=%lld written_mb=%.1f "
                    "stored_mb=%.1f peak_rss_mb=%.1f %s\n",
                    name, f.seconds, f.stallMs, f.busyMs, f.writtenMb, f.storedMb, f.peakMb,
                    qPrintable(f.phases.join(QLatin1Char(' '))));
    };
    line("first", first);
    if (grown)
        line("incremental", *grown);
    if (resynced)
        line("forced", *resynced);
    if (addedOff)
        line("added_off", *addedOff);
    std::printf("songs=%d seconds=%.2f songs_per_s=%.0f peak_rss_mb=%.1f incremental_seconds=%.3f\n", songs,
                first.seconds, songs / first.seconds, peakRssMb(), incrementalSeconds);
    // Every synchronisation keeps the UI loop within a frame budget and the process within its
    // memory; one that finds 1 % of the library added is done within a second.
    QStringList over;
    for (const auto& [name, f] : {std::pair("first", std::optional(first)), std::pair("incremental", grown),
                                  std::pair("forced", resynced)}) {
        if (f && f->stallMs >= kStallBudgetMs)
            over << QStringLiteral("%1 sync stalled the UI loop %2 ms").arg(QLatin1String(name)).arg(f->stallMs);
    }
    // A fake in this process builds its replies in this process's memory too: the program's
    // own peak is known only against a server of its own (--url).
    if (external && peakRssMb() >= kPeakMemoryBudgetMb)
        over << QStringLiteral("peak memory %1 MB").arg(peakRssMb(), 0, 'f', 1);
    if (grown && grown->seconds >= kAddedSyncBudgetSeconds)
        over << QStringLiteral("1 % added took %1 s").arg(grown->seconds, 0, 'f', 2);
    std::printf("limits: UI stall %.0f ms in every sync, peak memory %.0f MB%s, 1 %% added %.0f s\n%s%s\n",
                double(kStallBudgetMs), kPeakMemoryBudgetMb, external ? "" : " (checked with --url only)",
                kAddedSyncBudgetSeconds,
                over.isEmpty() ? "PASS" : "FAIL: ", qPrintable(over.join(QStringLiteral("; "))));
    std::fflush(stdout);
    // The database's worker must stop while the application object still exists.
    setAppDatabase(nullptr);
    return over.isEmpty() ? 0 : 2;
}
