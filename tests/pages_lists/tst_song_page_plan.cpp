// Which data operation, sorts, filters and force flag serve each kind of song list, and the
// paging and keyword rules of the list rows.
#include "pages/lists/song_page_request.h"
#include "database/song_store.h"
#include "server/data/song_data.h"

#include "support/database_fixture.h"
#include "support/run_task.h"

#include <QTest>

using namespace velorin;

// Lets QVariant carry the enum, which addColumn and QFETCH need. The macro specializes a Qt
// template, so it must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(SongPageOperation)

namespace {

// Writes the filters as one text such as "keyword=ab,stars=3". The order is part of the
// comparison, and a failed test prints something readable.
QString describe(const QList<FilterItem>& filters)
{
    QStringList parts;
    for (const FilterItem& f : filters)
        parts << enumName(f.type) + QLatin1Char('=') + f.value.toString();
    return parts.join(QLatin1Char(','));
}

// The same for sorts. An empty list gives an empty string, which is what the folder case expects.
QString describe(const QList<SortType>& sorts)
{
    QStringList parts;
    for (SortType s : sorts)
        parts << enumName(s);
    return parts.join(QLatin1Char(','));
}

} // namespace

// The planning and paging tests work on plain values; the last test alone sets up a database, to
// show what the planned sorts do to stored songs.
class TestSongPagePlan : public QObject {
    Q_OBJECT

private slots:
    void planByListKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("random");
        QTest::addColumn<SongPageOperation>("operation");
        QTest::addColumn<QString>("sorts");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<bool>("force");
        using Op = SongPageOperation;
        // the keyword "ab" and a favourite filter are active on every row
        const QString pre = QStringLiteral("keyword=ab,stars=3");
        QTest::newRow("local") << "local_music" << false << Op::cachedSongs << "playCountDesc" << pre << false;
        // The random flag is on here and adds no sort, unlike in the "all, random" case, where
        // random comes before the chosen sort.
        QTest::newRow("suggest") << "suggest" << true << Op::recommendedSongs << "nameDesc" << pre << false;
        QTest::newRow("playlist") << "song_list" << false << Op::songsInPlaylist << "idDesc" << pre << false;
        QTest::newRow("folder") << "folder" << false << Op::folders << "" << pre + ",folder=42" << false;
        // These three sorts are not taken from the settings filled in below, as none of those has
        // such a value.
        QTest::newRow("artist") << "artist_song" << false << Op::songs << "ratingDesc,publishTimeAsc,albumAsc" << pre + ",artist=42"
                                << false;
        QTest::newRow("all") << "all_music" << false << Op::songs << "artistAsc" << pre << false;
        QTest::newRow("all, random") << "all_music" << true << Op::songs << "random,artistAsc" << pre << false;
        QTest::newRow("starred") << "starred_music" << false << Op::songs << "starTimeAsc" << pre + ",favorite=true"
                                 << false;
        // An album is filtered by its id and also by its name, which is the title of the page,
        // "Blue".
        QTest::newRow("album") << "album" << false << Op::songs << "albumDesc" << pre + ",album=42,albumName=Blue"
                               << false;
        // Genre is the one kind here that sets force by itself; the request does not ask for it.
        QTest::newRow("genre") << "genre" << false << Op::songs << "nameAsc" << pre + ",genre=42" << true;
        QTest::newRow("search") << "search" << false << Op::none << "" << pre << false;
    }
    void planByListKind()
    {
        QFETCH(QString, kind);
        QFETCH(bool, random);
        QFETCH(SongPageOperation, operation);
        QFETCH(QString, sorts);
        QFETCH(QString, filters);
        QFETCH(bool, force);
        // Every setting has a different value, so a plan that reads the wrong one shows in the
        // result.
        SortTypeSettings settings;
        settings.localSongSortType = SortType::playCountDesc;
        settings.suggestSongSortType = SortType::nameDesc;
        settings.songListSongSortType = SortType::idDesc;
        settings.allSongSortType = SortType::artistAsc;
        settings.starredSongSortType = SortType::starTimeAsc;
        settings.albumSongSortType = SortType::albumDesc;
        settings.genreSortType = SortType::nameAsc;

        // Id and title are the same for all the kinds; they appear in the filters just where the
        // kind makes use of them.
        SongPageRequest request;
        request.pageInfo.type = kind;
        request.pageInfo.id = QStringLiteral("42");
        request.pageInfo.pageTitle = QStringLiteral("Blue");
        request.keyword = QStringLiteral("ab");
        request.filter = FilterItem{FilterType::stars, 3};
        request.random = random;
        const SongPagePlan plan = planSongPage(request, settings);
        QCOMPARE(plan.operation, operation);
        // With no operation there is nothing to run, so sorts, filters and force are not compared
        // for the search case.
        if (operation == SongPageOperation::none)
            return;
        QCOMPARE(describe(plan.sorts), sorts);
        QCOMPARE(describe(plan.filters), filters);
        QCOMPARE(plan.force, force);
    }

    void blankKeywordAddsNoFilter()
    {
        SongPageRequest request;
        request.pageInfo.type = QStringLiteral("all_music");
        // Two spaces count as no keyword. A filter made from them would look for songs with two
        // spaces in their text.
        request.keyword = QStringLiteral("  ");
        QVERIFY(planSongPage(request, {}).filters.isEmpty());
        // The request can also ask for force itself, for a kind that does not set it.
        request.forceServer = true;
        QVERIFY(planSongPage(request, {}).force);
    }

    void morePagesFollow_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<qint64>("total");   // -1: not told
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("more");
        QTest::newRow("every row at once") << 10 << qint64(10) << 1 << 0 << false;
        // Without a total, any rows at all mean that another page may follow; an empty page ends
        // the list.
        QTest::newRow("no total, rows") << 3 << qint64(-1) << 1 << 100 << true;
        QTest::newRow("no total, none") << 0 << qint64(-1) << 2 << 100 << false;
        QTest::newRow("page 3 of 250") << 50 << qint64(250) << 3 << 100 << false;
        // Two pages of 100 reach 200 of 250, so more follow. Page 3 reaches 300 and is the last.
        QTest::newRow("page 2 of 250") << 100 << qint64(250) << 2 << 100 << true;
        // By the total alone more rows would follow, but 80 rows on a page of 100 end the list.
        QTest::newRow("short page before the total") << 80 << qint64(250) << 2 << 100 << false;
    }
    void morePagesFollow()
    {
        QFETCH(int, items);
        QFETCH(qint64, total);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(bool, more);
        PagedResult<int> result;
        // The values do not matter, just how many there are.
        result.items = QList<int>(items, 0);
        // A total of -1 stands for an answer without one, so the field is left unset.
        if (total >= 0)
            result.total = total;
        result.page = page;
        result.pageSize = pageSize;
        QCOMPARE(hasMorePages(result), more);
    }

    void keywordMatchesTitleAlbumOrJoinedArtists_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("matches");
        QTest::newRow("title") << "Blue" << true;
        QTest::newRow("album") << "Kind" << true;
        QTest::newRow("second artist") << "ab" << true;
        // The artists are joined with a slash to "X/Yabby", so a keyword can match across two
        // names. "ab" above is found inside the second name.
        QTest::newRow("across the joint") << "X/Y" << true;
        QTest::newRow("case matters") << "blue" << false;
        QTest::newRow("nowhere") << "zz" << false;
    }
    void keywordMatchesTitleAlbumOrJoinedArtists()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, matches);
        SongRow song;
        song.title = QStringLiteral("Blue in Green");
        song.album = QStringLiteral("Kind of");
        song.artists = {QStringLiteral("X"), QStringLiteral("Yabby")};
        QCOMPARE(songMatchesKeyword(keyword, song), matches);
    }

    // An artist's songs: the rated ones first, the others (most) by album, oldest first, and
    // track, whatever order they were stored in.
    void anArtistsSongsOfOneRatingComeInAlbumOrder()
    {
        // Comes first, because the songs are saved to and read from the database it sets up.
        test::DatabaseFixture fixture;
        auto song = [](const char* id, const char* album, qint64 year, qint64 track, qint64 rating = 0) {
            Song s = test::fixtureSong(QString::fromLatin1(id));
            s.album = QString::fromLatin1(album);
            s.albumId = QString::fromLatin1(album);
            s.year = year;
            s.track = track;
            s.rating = rating;
            return SongRow::fromServer(s);
        };
        // The songs are stored out of order, with "a4" last, so that the right result cannot come
        // from the order of saving.
        test::runTask(saveSongs({song("b1", "Later", 2021, 1), song("a1", "Early", 2019, 1), song("a2", "Early", 2019, 2),
                                 song("a3", "Early", 2019, 3), song("b2", "Later", 2021, 2, 4), song("a4", "Early", 2019, 4)}));
        SongPageRequest request;
        request.pageInfo.type = QStringLiteral("artist_song");
        request.pageInfo.id = QStringLiteral("1");
        // Default settings will do: an artist's songs have their own fixed sorts.
        const SongPagePlan plan = planSongPage(request, SortTypeSettings{});
        QStringList order;
        // Runs the plan's own filters and sorts on the stored songs. One page of 100 holds all
        // six.
        for (const SongRow& row : test::runTask(localSongsPage(plan.filters, 1, 100, plan.sorts)).items)
            order << row.id;
        // "b2" leads through its rating of 4 although it is from 2021. The unrated songs follow by
        // year, the album of 2019 with its tracks 1 to 4 and then "b1" from 2021.
        QCOMPARE(order, (QStringList{"b2", "a1", "a2", "a3", "a4", "b1"}));
    }
};

QTEST_MAIN(TestSongPagePlan)
#include "tst_song_page_plan.moc"
