// Search over a library of 100,000 stored songs (with their albums and artists), in the main
// window's shell on the offscreen platform: a keyword typed into the search box and submitted
// with Enter, until the first result rows of the search page have been drawn.
//   bench_search [--runs N] [--profile DIR]
// --profile writes the library into DIR (as the per-user folders' root) and keeps it, for
// tools/screenshot --profile DIR --route search/<keyword>.
#include "kit/command_line.h"
#include "kit/figures.h"

#include "app/shell/shell_context.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "model/song.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/list_indexes.h"
#include "server/data/search_data.h"
#include "server/music_service_manager.h"
#include "server/subsonic/subsonic_factories.h"
#include "settings/preference_store.h"
#include "support/profile_writer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace velorin;

namespace {

constexpr int kSongs = 100000;
constexpr int kBudgetMs = 100;

QString id(const char* prefix, int n) { return QString::fromLatin1(prefix) + QString::number(n); }

// Songs "Song i" on albums of 12 and artists of 120 songs, a few with CJK and accented names.
void fillLibrary()
{
    const QStringList extraTitles{QStringLiteral("晴天"), QStringLiteral("七里香"), QStringLiteral("Déjà vu"),
                                  QStringLiteral("Café del mar"), QStringLiteral("100%_off")};
    const QStringList extraArtists{QStringLiteral("周杰伦"), QStringLiteral("周杰伦"), QStringLiteral("Beyoncé"),
                                   QStringLiteral("Energy 52"), QStringLiteral("The Percentages")};
    QList<SongRow> songs;
    songs.reserve(kSongs);
    for (int i = 0; i < kSongs; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = id("so", i);
        const bool extra = i < extraTitles.size();
        s.title = extra ? extraTitles[i] : QStringLiteral("Song %1").arg(i);
        s.album = QStringLiteral("Album %1").arg(i / 12);
        s.albumId = id("al", i / 12);
        s.artists = {extra ? extraArtists[i] : QStringLiteral("Artist %1").arg(i / 120)};
        s.artistIds = {id("ar", i / 120)};
        s.track = 1 + i % 12;
        s.year = 1960 + i % 64;
        s.size = 5000000;
        s.suffix = QStringLiteral("flac");
        s.bitRate = 900;
        s.duration = 120 + i % 300;
        s.path = QStringLiteral("/music/%1/%2.flac").arg(s.albumId, s.id);
        s.createTime = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        s.type = QStringLiteral("music");
        computeSongSortKeys(s);
        songs << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(songs), 600000);

    QList<AlbumRow> albums;
    for (int a = 0; a < kSongs / 12; ++a) {
        Album album;
        album.serverType = QStringLiteral("subsonic");
        album.serverId = QStringLiteral("S1");
        album.sectionId = QStringLiteral("default");
        album.id = id("al", a);
        album.title = a == 0 ? QStringLiteral("周杰伦的床边故事") : QStringLiteral("Album %1").arg(a);
        album.artists = {a == 0 ? QStringLiteral("周杰伦") : QStringLiteral("Artist %1").arg(a / 10)};
        album.artistIds = {id("ar", a / 10)};
        album.year = 1960 + a % 64;
        album.songCount = 12;
        album.createdTime = QDateTime::fromSecsSinceEpoch(1600000000 + a);
        computeAlbumSortKeys(album);
        albums << AlbumRow::fromServer(album);
    }
    test::runTask(saveAlbums(albums), 600000);

    QList<ArtistRow> artists;
    for (int r = 0; r < kSongs / 120; ++r) {
        Artist artist;
        artist.serverType = QStringLiteral("subsonic");
        artist.serverId = QStringLiteral("S1");
        artist.sectionId = QStringLiteral("default");
        artist.itemId = id("ar", r);
        artist.name = r == 0 ? QStringLiteral("周杰伦") : QStringLiteral("Artist %1").arg(r);
        artist.albumCount = 10;
        artists << ArtistRow::fromServer(artist);
    }
    test::runTask(saveArtists(artists), 600000);
}

// From Enter in the search box to the first frame that shows a result row; -1 when none came.
double searchOnce(test::QmlTestView& view, const QString& keyword)
{
    QQuickItem* box = view.find(QStringLiteral("mainSearchBox"));
    box->setProperty("text", QString());
    box->forceActiveFocus();
    view.typeText(keyword);
    QCoreApplication::processEvents();
    int frames = 0;
    QObject::connect(&view.view(), &QQuickWindow::frameSwapped, &view.view(), [&frames] { ++frames; });
    QElapsedTimer t;
    t.start();
    view.pressKey(Qt::Key_Return);
    bool shown = false;
    int framesWhenShown = 0;
    while (t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!shown && view.find(QStringLiteral("searchSongTile"), true)) {
            shown = true;
            framesWhenShown = frames;
        }
        if (shown && frames > framesWhenShown)
            break;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QObject::disconnect(&view.view(), &QQuickWindow::frameSwapped, &view.view(), nullptr);
    return shown ? ms : -1;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_search [--runs N] [--profile DIR]\n"
    "  A keyword typed into the search box of the main window's shell over 100,000 stored songs and\n"
    "  sent, until the search page's first rows are drawn (N runs, 3).\n"
    "  --profile DIR  writes the library into DIR and keeps it (for tools/screenshot --profile)\n";

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QString profile;
    int runs = 3;
    bench::CommandLine commandLine(kUsage);
    commandLine.option("runs", &runs);
    commandLine.option("profile", &profile);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    runs = std::max(1, runs);
    test::usePerUserFolders(profile.isEmpty() ? home.path() : profile);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // a server on a port nothing answers on: the search answers from the stored library
    PreferenceStore::instance().open();
    const auto config = test::storeCurrentSubsonicServer(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("bench-pass"),
                                                         QStringLiteral("bench"));
    PreferenceStore::instance().close();
    setAppDatabase(test::runTask(openDatabase(), 600000));
    test::runTask(ensureSongListIndexes());
    QElapsedTimer fill;
    fill.start();
    fillLibrary();
    test::runTask(refreshListStatistics());
    std::printf("library: %d songs, %d albums, %d artists (filled in %.1f s)\n", kSongs, kSongs / 12, kSongs / 120,
                fill.elapsed() / 1000.0);
    registerSubsonicFamilyFactories();
    musicServiceManager().loadConfig(*config);

    double worstMedian = 0;
    {
        test::QmlTestView view(QSize(1000, 600));
        if (!view.load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }")))) {
            std::printf("the shell did not load\n");
            return 1;
        }
        // warm-up: the first search page loads its controls' code, as the running program has
        // done by the time the user searches
        searchOnce(view, QStringLiteral("Song 99999"));

        // few hits, a thousand hits by artist, CJK, and accented text
        const QStringList kinds{QStringLiteral("Song 4217"), QStringLiteral("Artist 77"), QStringLiteral("周杰伦"),
                                QStringLiteral("Déjà")};
        for (const QString& base : kinds) {
            QList<double> times;
            for (int run = 0; run < runs; ++run) {
                // each Enter opens a new page, whose first search always runs
                const double ms = searchOnce(view, base);
                if (ms < 0) {
                    std::printf("no result row for \"%s\"\n", qPrintable(base));
                    return 1;
                }
                times << ms;
                // back to the window's first page, so pages do not pile up
                ShellContext::instance().router().go(QStringLiteral("/"));
                QCoreApplication::processEvents();
            }
            // the data operation alone, for the share of the page in the figure above
            QList<double> data;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer t;
                t.start();
                const LibrarySearchResult result = test::runTask(search(musicServiceManager().currentMusicServer(), base));
                data << double(t.nsecsElapsed()) / 1e6;
                if (run == 0)
                    std::printf("\"%s\": %lld songs, %lld albums, %lld artists\n", qPrintable(base),
                                (long long)result.songs.size(), (long long)result.albums.size(),
                                (long long)result.artists.size());
            }
            std::printf("\"%s\": search alone: min %.1f ms, median %.1f ms, max %.1f ms\n", qPrintable(base),
                        bench::percentile(data, 0), bench::percentile(data, 0.5), bench::percentile(data, 1));
            std::printf("\"%s\": first rows after Enter: min %.1f ms, median %.1f ms, max %.1f ms (%d runs)\n",
                        qPrintable(base), bench::percentile(times, 0), bench::percentile(times, 0.5), bench::percentile(times, 1), runs);
            worstMedian = std::max(worstMedian, bench::percentile(times, 0.5));
        }
    }
    std::printf("search_first_rows_median_worst_ms=%.1f (budget %d ms)\n", worstMedian, kBudgetMs);
    setAppDatabase(nullptr);
    return worstMedian < kBudgetMs ? 0 : 2;
}
