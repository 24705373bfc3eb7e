// The all-songs list over a library of 100,000 songs: how long the first rows take from the
// moment the page's controller is made, how long each further page takes while scrolling to
// the end, and how much memory the scroll adds (rows far from the view are dropped).
#include "base/event_bus.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "pages/lists/song_list_controller.h"
#include "server/config/server_config.h"
#include "server/config/server_config_list.h"
#include "server/data/list_indexes.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace velorin;

namespace {

constexpr int kSongs = 100000;
constexpr int kFirstRowsBudgetMs = 100;
constexpr double kMemoryBudgetMb = 50;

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

void fillLibrary()
{
    QList<SongRow> rows;
    rows.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = QStringLiteral("song%1").arg(i);
        s.title = QStringLiteral("Track %1 of the long library").arg(i);
        s.album = QStringLiteral("Album %1").arg(i / 12);
        s.albumId = QStringLiteral("al%1").arg(i / 12);
        s.artists = {QStringLiteral("Artist %1").arg(i / 50)};
        s.artistIds = {QStringLiteral("ar%1").arg(i / 50)};
        s.duration = 180 + i % 240;
        s.size = 5000000;
        s.path = QStringLiteral("Artist %1/Album %2/%3.mp3").arg(i / 50).arg(i / 12).arg(i);
        s.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        s.type = QStringLiteral("music");
        computeSongSortKeys(s);
        rows << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(rows), 600000);
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::TempAppFolder folder;
    setAppDatabase(test::runTask(openDatabase()));
    test::runTask(ensureSongListIndexes());
    QElapsedTimer fill;
    fill.start();
    fillLibrary();
    test::runTask(refreshListStatistics());
    std::printf("library: %d songs (filled in %.1f s)\n", kSongs, fill.elapsed() / 1000.0);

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
                percentile(firstRows, 0), percentile(firstRows, 0.5), percentile(firstRows, 1), kFirstRowsBudgetMs);

    // Scroll to the end as a view does: read the rows of every new page, then ask for the next.
    SongListController controller(allSongs, PlayMode::all, std::nullopt, fetchSongListPage, bus, nullptr, 0);
    SongListSource& source = *controller.source();
    QTest::qWaitFor([&] { return source.count() > 0; }, 10000);
    const qint64 before = residentKb();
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
        peak = std::max(peak, residentKb());
    }
    const double growthMb = double(peak - before) / 1024.0;
    std::printf("scroll to the end: %d rows in %.1f s; page loads min %.1f ms, median %.1f ms, p95 %.1f ms, max %.1f ms\n",
                source.count(), scroll.elapsed() / 1000.0, percentile(pageMs, 0), percentile(pageMs, 0.5),
                percentile(pageMs, 0.95), percentile(pageMs, 1));
    std::printf("memory: %.1f MB before, peak growth %.1f MB (budget %.0f MB); rows held at the end: %lld\n",
                double(before) / 1024.0, growthMb, kMemoryBudgetMb, (long long)source.heldSongs().size());

    const bool ok = source.count() == kSongs && percentile(firstRows, 0.5) < kFirstRowsBudgetMs
        && growthMb < kMemoryBudgetMb;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    musicServiceManager().loadConfig(*new MusicServiceConfig(identity, std::nullopt, {}));
    return ok ? 0 : 1;
}
