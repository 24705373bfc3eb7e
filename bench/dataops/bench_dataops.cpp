// Song, album and artist list queries on a library of 100,000 songs, 8,000 albums and 2,000
// artists: one sorted page of 50 for every sort order, a keyword-filtered page, and the local
// keyword search. Prints the median of several runs and the query plans. The library looks like
// a real server's: random 32-hex ids (so rows arrive in no key order) and titles in Latin,
// accented Latin and Chinese.
#include "kit/command_line.h"
#include "base/logging.h"
#include "database/album_row.h"
#include "database/artist_row.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "database/sql_filters.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"
#include "server/data/library_search_result.h"
#include "server/data/list_indexes.h"
#include "server/data/search_data.h"
#include "server/data/song_data.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace velorin;

namespace {

// 100,000 songs over 8,000 albums make 13 songs for albums 0 to 3999 and 12 for the rest. Each
// artist has four albums and so 50 songs.
constexpr int kSongs = 100000;
constexpr int kAlbums = 8000;
constexpr int kArtists = 2000;
// Odd, so the median is the time of a single run: index 7 of the 15 sorted times.
constexpr int kRuns = 15;

// 128 random bits as 32 hex digits. The bytes are taken in memory order, so the same seed gives
// other ids on a machine of the other byte order.
QString randomId(QRandomGenerator& random)
{
    quint32 words[4];
    random.fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

// A third each of plain Latin, accented Latin and Chinese words.
QStringList vocabulary(QRandomGenerator& random, int size)
{
    QStringList words;
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString accented = QStringLiteral("éèêëàâäôöûüùçñøåíóú");
    // The kind of word follows the number of words so far: remainder 0 is plain, 1 accented, 2
    // Chinese. A duplicate is not added, so the count stays and the same kind is drawn again. Word
    // n is therefore of kind n % 3, which main relies on when it picks words 16, 17 and 18 by
    // number.
    while (words.size() < size) {
        QString word;
        switch (words.size() % 3) {
        case 2: {
            const int length = 2 + int(random.bounded(3));
            for (int i = 0; i < length; ++i)
                word += QChar(char16_t(0x4e00 + random.bounded(0x9fa5 - 0x4e00)));
            break;
        }
        default: {
            const int length = 3 + int(random.bounded(6));
            for (int i = 0; i < length; ++i)
                word += letters[int(random.bounded(26))];
            if (words.size() % 3 == 1)
                word[int(random.bounded(length))] = accented[int(random.bounded(accented.size()))];
        }
        }
        if (!words.contains(word))
            words << word;
    }
    return words;
}

QString phrase(QRandomGenerator& random, const QStringList& words, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        QString w = words[int(random.bounded(words.size()))];
        w[0] = w[0].toUpper();
        parts << w;
    }
    return parts.join(QLatin1Char(' '));
}

// The ids the benchmark's look-ups name.
struct LibraryIds {
    // Positions tie these lists to the fill loops: `albums[5]` is the id of the album made with i
    // = 5, whose artist is `artists[5]`.
    QStringList songs, albums, artists;
};

// Fills the app-wide database, so that has to be set first. One random source feeds the ids and
// the fields in program order: an added or moved draw changes what comes after it, and the figures
// can no longer be compared with those of earlier runs.
LibraryIds fillLibrary(QRandomGenerator& random, const QStringList& words)
{
    LibraryIds ids;
    for (int i = 0; i < kArtists; ++i)
        ids.artists << randomId(random);
    for (int i = 0; i < kAlbums; ++i)
        ids.albums << randomId(random);
    for (int i = 0; i < kSongs; ++i)
        ids.songs << randomId(random);
    QStringList artistNames;
    QList<ArtistRow> artists;
    for (int i = 0; i < kArtists; ++i) {
        Artist a;
        a.serverType = QStringLiteral("subsonic");
        a.serverId = QStringLiteral("S1");
        a.sectionId = QStringLiteral("default");
        a.itemId = ids.artists[i];
        a.name = phrase(random, words, 1 + int(random.bounded(2)));
        a.indexType = artistIndexLetter(a.name);
        artistNames << a.name;
        artists << ArtistRow::fromServer(a);
    }
    test::runTask(saveArtists(artists), 600000);

    QList<AlbumRow> albums;
    QStringList albumTitles;
    const QDateTime base = QDateTime::fromString(QStringLiteral("2015-01-01T00:00:00"), Qt::ISODate);
    for (int i = 0; i < kAlbums; ++i) {
        Album a;
        a.serverType = QStringLiteral("subsonic");
        a.serverId = QStringLiteral("S1");
        a.sectionId = QStringLiteral("default");
        a.id = ids.albums[i];
        a.title = phrase(random, words, 1 + int(random.bounded(3)));
        const int artist = i % kArtists;
        a.artists = {artistNames[artist]};
        a.artistIds = {ids.artists[artist]};
        a.year = 1960 + int(random.bounded(64));
        a.coverArtId = a.id;
        a.createdTime = base.addSecs(qint64(random.bounded(300000000)));
        a.songCount = 12;
        computeAlbumSortKeys(a);
        albumTitles << a.title;
        albums << AlbumRow::fromServer(a);
    }
    test::runTask(saveAlbums(albums), 600000);

    QList<SongRow> songs;
    for (int i = 0; i < kSongs; ++i) {
        Song s;
        s.serverType = QStringLiteral("subsonic");
        s.serverId = QStringLiteral("S1");
        s.sectionId = QStringLiteral("default");
        s.id = ids.songs[i];
        s.title = phrase(random, words, 1 + int(random.bounded(3)));
        // Song 16005 goes to album 16005 % 8000 = 5 and is track 1 + 16005 / 8000 = 3.
        // Neighbouring songs thus lie in different albums. The artist comes from the same
        // remainder as in the album loop, so song and album agree on it.
        const int album = i % kAlbums;
        s.album = albumTitles[album];
        s.albumId = ids.albums[album];
        const int artist = album % kArtists;
        s.artists = {artistNames[artist]};
        s.artistIds = {ids.artists[artist]};
        s.discNumber = 1;
        s.track = 1 + i / kAlbums;
        s.year = 1960 + int(random.bounded(64));
        s.size = 5000000;
        s.suffix = QStringLiteral("flac");
        s.duration = 120 + int(random.bounded(300));
        s.bitRate = 900;
        s.path = QStringLiteral("/music/%1/%2.flac").arg(s.albumId, s.id);
        s.createTime = base.addSecs(qint64(random.bounded(300000000)));
        s.type = QStringLiteral("music");
        s.playCount = int(random.bounded(50));
        // About a third of the songs get a last play time and a tenth a star; the others leave the
        // field unset. The second draw is made just for the chosen ones.
        if (random.bounded(3) == 0)
            s.lastPlayTime = base.addSecs(qint64(random.bounded(300000000)));
        if (random.bounded(10) == 0)
            s.starred = base.addSecs(qint64(random.bounded(300000000)));
        s.rating = int(random.bounded(6));
        computeSongSortKeys(s);
        songs << SongRow::fromServer(s);
    }
    test::runTask(saveSongs(songs), 600000);
    return ids;
}

// CPU time of the whole process, its threads added together, so work done on other threads counts
// and the figure can exceed the wall time.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU time of the last medianMs: on a loaded machine the wall time also counts waiting.
double lastCpuMs = 0;

// Runs the work 16 times and times the last 15. The CPU median is left in `lastCpuMs` for
// `report`. The two lists are sorted apart, so the wall and CPU medians may come from different
// runs.
double medianMs(const std::function<void()>& work)
{
    work();   // warm the statement cache and the page cache
    QList<double> times;
    QList<double> cpu;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
        cpu << processCpuMs() - cpuStart;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    lastCpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

// Takes the same arguments as the real query. EXPLAIN QUERY PLAN does not run the statement but
// returns the steps SQLite would take, with the text of a step in the `detail` column.
void printPlan(const QString& sql, const QVariantList& args)
{
    const SqlRows rows = test::runTask(requireAppDatabase()->rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, args));
    for (const SqlRow& row : rows)
        std::printf("      plan: %s\n", qPrintable(row.value(QStringLiteral("detail")).toString()));
}

// Forwards to test::runTask with a limit of 60 s, so the calls in main can leave it out; the long
// saves above name their own ten minutes. The task is moved on, not copied.
template <class Task>
auto runTask(Task task, int ms = 60000)
{
    return test::runTask(std::move(task), ms);
}

// Returns 1 for a figure over its limit and 0 otherwise, so main can add up the results. It prints
// `lastCpuMs`, so the last medianMs call before it has to be the one being reported. A time
// exactly on the limit counts as over.
int report(const char* what, double ms, double limit)
{
    const bool ok = ms < limit;
    std::printf("  %-44s %8.2f ms  (target < %.0f ms, cpu %.2f ms)%s\n", what, ms, limit, lastCpuMs, ok ? "" : "  OVER");
    return ok ? 0 : 1;
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_dataops\n"
    "  Song, album and artist list queries on a library of 100,000 songs: a sorted page of 50 for\n  every sort order, a keyword-filtered page and the local keyword search (medians, query plans).\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    test::TempAppFolder folder;
    setAppDatabase(runTask(openDatabase()));
    // As start-up does after the open; before the fill, so the fill time shows their write cost.
    runTask(ensureSongListIndexes());

    QRandomGenerator random(20240501);
    const QStringList words = vocabulary(random, 1000);
    QElapsedTimer fill;
    fill.start();
    const LibraryIds ids = fillLibrary(random, words);
    // As the end of a library sync does.
    runTask(refreshListStatistics());
    std::printf("library: %d songs, %d albums, %d artists (filled in %.1f s)\n", kSongs, kAlbums, kArtists,
        fill.elapsed() / 1000.0);

    // The server and section that fillLibrary writes into its rows; if they did not match, the
    // pages would be empty and the times would say nothing.
    const QList<FilterItem> section{{FilterType::serverId, QStringLiteral("S1")}, {FilterType::sectionId, QStringLiteral("default")}};
    int over = 0;

    std::printf("song list, page 1 of 50 rows, no keyword:\n");
    // Walks the enum by number, which relies on its values running from 0 without gaps. A sort
    // order added that way is measured with no change here.
    for (int i = 0; i < enumCount<SortType>(); ++i) {
        const SortType sort = static_cast<SortType>(i);
        const double ms = medianMs([&] { runTask(localSongsPage(section, 1, 50, {sort}, QStringLiteral("subsonic"))); });
        over += report(qPrintable(enumName(sort)), ms, 10);
    }
    const auto where0 = songWhereClause(section, QStringLiteral("subsonic"));
    std::printf("  %-44s %8.2f ms\n", "(of which the section count)", medianMs([&] {
        runTask(requireAppDatabase()->rawQuery(QStringLiteral("SELECT count(*) AS count FROM song a WHERE ") + where0->text, where0->args));
    }));
    // Page 1000 starts after (1000 - 1) * 50 = 49,950 rows, about the middle of the list, and so
    // shows what skipping rows costs.
    const double deep = medianMs([&] { runTask(localSongsPage(section, 1000, 50, {SortType::nameAsc}, QStringLiteral("subsonic"))); });
    over += report("nameAsc, page 1000", deep, 10);

    // Not among the targets; an artist's songs scan the section like a keyword does.
    for (const auto& [what, filter] : {std::make_pair("songs of one album (all rows)", FilterItem{FilterType::album, ids.albums[5]}),
             std::make_pair("songs of one artist (all rows)", FilterItem{FilterType::artist, ids.artists[5]})}) {
        // A copy, so `section` stays as it is for the later queries. Album 5 has 13 songs and
        // artist 5 has 50; the page size of 0 below asks for all of them.
        QList<FilterItem> narrowed = section;
        narrowed.prepend(filter);
        std::printf("  %-44s %8.2f ms\n", what, medianMs([&] {
            runTask(localSongsPage(narrowed, 1, 0, {SortType::albumAsc}, QStringLiteral("subsonic")));
        }));
    }

    // Words of the vocabulary, plain Latin, accented and Chinese: about 0.2 % of titles hold each.
    int played = 0;
    for (const QString& keyword : {words[18], words[16], words[17]}) {
        QList<FilterItem> filtered = section;
        filtered.prepend({FilterType::keyword, keyword});
        std::printf("keyword \"%s\":\n", qPrintable(keyword));
        const auto page = runTask(localSongsPage(filtered, 1, 50, {SortType::addTimeDesc}, QStringLiteral("subsonic")));
        std::printf("  (%lld matching songs)\n", static_cast<long long>(page.total.value_or(0)));
        over += report("song page with keyword filter", medianMs([&] {
            runTask(localSongsPage(filtered, 1, 50, {SortType::addTimeDesc}, QStringLiteral("subsonic")));
        }), 50);
        over += report("album page with keyword filter", medianMs([&] {
            runTask(localAlbumsPage(filtered, 1, 50, {SortType::nameAsc}, QStringLiteral("subsonic")));
        }), 50);
        qsizetype hits = 0;
        // Covers a whole search, the sort by relevance included. `hits` is overwritten by each
        // call, so the number printed is that of the last run.
        auto searchAll = [&] {
            LibrarySearchResult result;
            result.songs = runTask(searchLocalSongs(keyword));
            result.albums = runTask(searchLocalAlbums(keyword)).items;
            result.artists = runTask(searchLocalArtists(keyword));
            result.sortByRelevance(keyword);
            hits = result.songs.size() + result.albums.size() + result.artists.size();
        };
        over += report("keyword search (songs, albums, artists)", medianMs(searchAll), 50);
        std::printf("  (%lld search hits)\n", static_cast<long long>(hits));
        // The first search after the library changed reads the changed song again.
        auto changeOneSong = [&] {
            // The counter goes up before each write, so one update after another stores a new
            // value. It is declared outside the keyword loop and goes on counting from one keyword
            // to the next.
            runTask(requireAppDatabase()->execute(QStringLiteral("UPDATE song SET play_count = ? WHERE item_id = ?"), {++played, ids.songs[1]}));
        };
        // The write is timed alone and taken off the combined time: 12 ms together and 2 ms for
        // the write would be reported as 10. The CPU figure printed beside it still contains the
        // write.
        const double write = medianMs(changeOneSong);
        const double afterChange = medianMs([&] {
            changeOneSong();
            searchAll();
        });
        over += report("the same, first after a song changed", afterChange - write, 50);
    }
    QList<FilterItem> keyed = section; // for the plans below
    keyed.prepend({FilterType::keyword, words[17]});
    over += report("artist list (database)", medianMs([&] { runTask(localArtists(section, QStringLiteral("subsonic"))); }), 50);

    std::printf("query plans:\n");
    const auto where = songWhereClause(section, QStringLiteral("subsonic"));
    for (SortType sort : {SortType::addTimeDesc, SortType::nameAsc}) {
        std::printf("  songs by %s:\n", qPrintable(enumName(sort)));
        printPlan(QStringLiteral("SELECT a.rowid FROM song a WHERE ") + where->text + QStringLiteral(" ORDER BY ")
                + songOrderBy(sort) + QStringLiteral(" LIMIT 50 OFFSET 0"),
            where->args);
    }
    std::printf("  songs in random order (the row ids, drawn from in memory):\n");
    printPlan(QStringLiteral("SELECT a.rowid FROM song a WHERE ") + where->text, where->args);
    std::printf("  songs of one album:\n");
    QList<FilterItem> ofAlbum = section;
    ofAlbum.prepend({FilterType::album, ids.albums[5]});
    const auto albumWhere = songWhereClause(ofAlbum, QStringLiteral("subsonic"));
    printPlan(QStringLiteral("SELECT a.rowid FROM song a WHERE ") + albumWhere->text + QStringLiteral(" ORDER BY ")
            + songOrderBy(SortType::albumAsc),
        albumWhere->args);
    std::printf("  song count:\n");
    printPlan(QStringLiteral("SELECT count(*) AS count FROM song a WHERE ") + where->text, where->args);
    std::printf("  song page with keyword filter:\n");
    const auto keyedWhere = songWhereClause(keyed, QStringLiteral("subsonic"));
    // The window count gives each row the number of matches before LIMIT cuts them, so one
    // statement yields both the page and the total.
    printPlan(QStringLiteral("SELECT a.rowid, count(*) OVER () FROM song a WHERE ") + keyedWhere->text
            + QStringLiteral(" ORDER BY create_time DESC LIMIT 50 OFFSET 0"),
        keyedWhere->args);
    std::printf("  keyword search (the rows found in memory):\n");
    // The row ids travel as one JSON array in a single bound argument, so the SQL text stays the
    // same for any number of hits. The ids 1, 2 and 3 just fill the place, as the statement is
    // explained and not run.
    printPlan(joinedSongSelect() + QStringLiteral(" WHERE a.rowid IN (SELECT value FROM json_each(?)) ORDER BY a.create_time DESC"),
        {QStringLiteral("[1,2,3]")});

    setAppDatabase(nullptr);
    // With nothing over target the second text has no placeholder, and printf ignores the extra
    // argument.
    std::printf(over ? "%d figure(s) over target\n" : "all figures within target\n", over);
    return over ? 1 : 0;
}
