/*
 * Tests how album and artist requests choose between the server and the local database, and what
 * they write back. A test opens a DataFixture, stores rows, scripts a server, and runs the request
 * to its end with runTask. It then compares three things as needed: the answer, the calls the
 * server recorded, and the rows left in the database. For lists, directMode decides whether the
 * server is asked, and stored rows answer when it is not asked or fails. The fixture must come
 * first, as the saves and queries rely on its database.
 */
#include "database/song_store.h"
#include "server/data/album_data.h"
#include "server/data/artist_data.h"

#include "scripted_service.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A song of album `albumId` played `plays` times, last at `lastPlay` (never when empty).
SongRow playedSong(const QString& id, const QString& albumId, qint64 plays, const QString& lastPlay,
    const QString& serverId = QStringLiteral("S1"))
{
    Song song = songOf(id, MusicServerType::subsonic, serverId);
    song.albumId = albumId;
    song.playCount = plays;
    // An empty text leaves lastPlayTime unset, so a song can have a play count but no play time.
    if (!lastPlay.isEmpty())
        song.lastPlayTime = QDateTime::fromString(lastPlay, Qt::ISODate);
    return SongRow::fromServer(song);
}

// Keeps the order of the rows, so comparing the ids checks the sorting too.
QStringList idsOf(const QList<AlbumRow>& albums)
{
    QStringList ids;
    for (const AlbumRow& a : albums)
        ids << a.id;
    return ids;
}

QStringList namesOf(const QList<ArtistRow>& artists)
{
    QStringList names;
    for (const ArtistRow& a : artists)
        names << a.name;
    return names;
}

} // namespace

class TestAlbumArtistData : public QObject {
    Q_OBJECT
private slots:
    void albumsAskTheServerOnlyWhenAllowed();
    void albumFilterItemsBecomeRequestValues();
    void playedAlbumsAnswerWhenTheServerCannot_data();
    void playedAlbumsAnswerWhenTheServerCannot();
    void playedAlbumsKeepToTheSectionAndPlayedSongs();
    void albumDetailOnAudioStationAsksByTitleAndDeletesGoneAlbums();
    void albumSavesKeepOrClearTheCachedCover();
    void artistsArePagedStoredAndSortedByIndex();
    void storedArtistsOrderByIndexThenName();
    void artistDetailAlwaysAsksAndAnswersNoneOnError();
};

// Goes through three cases in order: server not allowed, server failing, server answering. The
// last count builds on the row stored at the start.
void TestAlbumArtistData::albumsAskTheServerOnlyWhenAllowed()
{
    DataFixture fixture;
    // Both albums have id "a1" and differ by server. If the server were not part of a row's
    // identity, the second save would replace the title "Stored" expected below.
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("a1", "Stored")),
        AlbumRow::fromServer(albumOf("a1", "Other server", MusicServerType::subsonic, "S2"))}));

    auto offline = ScriptedService::make(MusicServerType::subsonic, false);
    const auto stored = runTask(albumsExt(offline));
    QVERIFY(offline->calls.isEmpty());
    QCOMPARE(idsOf(stored.items), QStringList{"a1"});
    QCOMPARE(stored.items.first().title, QStringLiteral("Stored"));

    LogCapture log;
    auto direct = ScriptedService::make(MusicServerType::subsonic, true);
    // The error must not reach the caller: it is logged, and the one stored S1 album is the
    // answer.
    direct->onGetAlbums = [](const AlbumQuery&) -> PagedResult<Album> { throw ScriptedFailure("HTTP 500"); };
    QCOMPARE(runTask(albumsExt(direct)).items.size(), 1);
    QVERIFY2(log.contains("albumsExt error: HTTP 500"), qPrintable(log.dump()));

    // The total of 30 is larger than the two albums sent, which shows that the total comes from
    // the server and is not counted from the items.
    direct->onGetAlbums = [](const AlbumQuery& q) {
        return pageOf(QList<Album>{albumOf("n1", "New"), albumOf("n2", "Newer")}, 30, q.page, q.pageSize);
    };
    const auto fresh = runTask(albumsExt(direct, {.page = 2, .pageSize = 2}));
    QCOMPARE(idsOf(fresh.items), (QStringList{"n1", "n2"}));
    QCOMPARE(fresh.total, std::optional<qint64>(30));
    QCOMPARE(direct->albumQueries.last().page, 2);
    QCOMPARE(direct->albumQueries.last().pageSize, 2);
    // The request named no sort, so this is the default: recently added, descending.
    QCOMPARE(direct->albumQueries.last().sortOptions, (QList<SortOption>{{Sort::recentAdd, true}}));
    // The stored "a1" plus "n1" and "n2" make 3. A fetched page adds to the stored rows and does
    // not replace them; the S2 album is left out by the condition.
    QCOMPARE(fixture.count("SELECT count(*) FROM album WHERE server_id = 'S1'"), 3);
}

void TestAlbumArtistData::albumFilterItemsBecomeRequestValues()
{
    DataFixture fixture;
    // The artist filter holds an id, but the audioStation request is expected to carry the name.
    // This row is what lets "ar1" become "Björk".
    runTask(saveArtists({ArtistRow::fromServer(artistOf("ar1", "Björk", MusicServerType::audioStation))}));
    auto server = ScriptedService::make(MusicServerType::audioStation, true);
    server->onGetAlbums = [](const AlbumQuery& q) { return pageOf(QList<Album>{}, 0, q.page, q.pageSize); };
    const QList<FilterItem> filters{{FilterType::keyword, "post"}, {FilterType::stars, 3},
        {FilterType::albumType, QVariant::fromValue(AlbumType::live)}, {FilterType::artist, "ar1"},
        {FilterType::favorite, true}, {FilterType::genre, "Pop"}};

    runTask(albumsExt(server, {.filters = filters}));
    // No stored artist has this id, so the artist value is left unset; the raw id is not sent in
    // its place.
    runTask(albumsExt(server, {.filters = QList<FilterItem>{{FilterType::artist, "unknown"}}}));

    const AlbumQuery& q = server->albumQueries.first();
    QCOMPARE(q.searchText, std::optional<QString>("post"));
    QCOMPARE(q.rating, std::optional<double>(3.0));
    QCOMPARE(q.artistId, std::optional<QString>("Björk"));
    QCOMPARE(q.favourite, std::optional<bool>(true));
    QCOMPARE(q.genre, std::optional<QString>("Pop"));
    QCOMPARE(q.years, std::nullopt);
    QCOMPARE(server->albumQueries[1].artistId, std::nullopt);
}

void TestAlbumArtistData::playedAlbumsAnswerWhenTheServerCannot_data()
{
    QTest::addColumn<bool>("directMode");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("expected");
    // Album "a" has 9 plays, the last in January; "b" has 2, the last in March. By time the order
    // is b, a, and by count it is a, b, so mixing up the two sorts fails a row.
    QTest::newRow("recently played, offline") << false << int(SortType::playTimeDesc) << QStringList{"b", "a"};
    QTest::newRow("recently played, server fails") << true << int(SortType::playTimeDesc) << QStringList{"b", "a"};
    QTest::newRow("often played") << false << int(SortType::playCountDesc) << QStringList{"a", "b"};
}

void TestAlbumArtistData::playedAlbumsAnswerWhenTheServerCannot()
{
    QFETCH(bool, directMode);
    QFETCH(int, sort);
    QFETCH(QStringList, expected);
    DataFixture fixture;
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("a", "A")), AlbumRow::fromServer(albumOf("b", "B"))}));
    runTask(saveSongs({playedSong("1", "a", 9, "2024-01-01T10:00:00"), playedSong("2", "b", 2, "2024-03-01T10:00:00")}));
    // No getAlbums handler is set. In direct mode the call is therefore recorded and then throws,
    // which gives the failing server of the second row.
    auto server = ScriptedService::make(MusicServerType::subsonic, directMode);

    // The keyword matches neither album, yet both are expected: the local answer for played albums
    // does not apply the filters.
    const auto result = runTask(albumsExt(server, {.filters = QList<FilterItem>{{FilterType::keyword, "nothing matches"}},
        .sortTypes = {SortType(sort)}}));

    QCOMPARE(server->callCount("getAlbums"), directMode ? 1 : 0);
    QCOMPARE(idsOf(result.items), expected);
    QCOMPARE(result.total, std::optional<qint64>(2));
    // The local answer is a single page holding everything, so its page size equals the number of
    // albums, here 2.
    QCOMPARE(result.pageSize, 2);
    QCOMPARE(result.page, 1);
}

void TestAlbumArtistData::playedAlbumsKeepToTheSectionAndPlayedSongs()
{
    DataFixture fixture;
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("a", "A")), AlbumRow::fromServer(albumOf("never", "N")),
        AlbumRow::fromServer(albumOf("a", "A elsewhere", MusicServerType::subsonic, "S2"))}));
    // Song 2 has 50 plays but no play time, so its album must stay out. Song 3 has 70 plays on S2
    // and must not count for S1. That leaves "a" with a single play.
    runTask(saveSongs({playedSong("1", "a", 1, "2024-01-01T10:00:00"), playedSong("2", "never", 50, QString()),
        playedSong("3", "a", 70, "2024-01-01T10:00:00", "S2")}));

    const auto often = runTask(albumsOftenPlayed("default", "S1"));
    QCOMPARE(idsOf(often), QStringList{"a"});
    // Both servers have an album "a", so the id alone would not show which row was returned; the
    // title does.
    QCOMPARE(often.first().title, QStringLiteral("A"));
}

void TestAlbumArtistData::albumDetailOnAudioStationAsksByTitleAndDeletesGoneAlbums()
{
    DataFixture fixture;
    runTask(saveAlbums({AlbumRow::fromServer(albumOf("md5", "Blue", MusicServerType::audioStation)),
        AlbumRow::fromServer(albumOf("md5", "Blue", MusicServerType::audioStation, "S2"))}));
    auto server = ScriptedService::make(MusicServerType::audioStation, true);
    // An empty answer, unlike an exception, means that the server no longer has the album.
    server->onGetAlbum = [](const QString&) { return std::optional<Album>(); };

    QCOMPARE(runTask(albumDetailExt(server, "md5")), std::nullopt);

    // The caller passes the id "md5", but the server is asked for the stored title "Blue". The row
    // must therefore be read before the request is made.
    QCOMPARE(server->keys, QStringList{"Blue"});
    QCOMPARE(fixture.count("SELECT count(*) FROM album WHERE server_id = 'S1'"), 0);
    // The S2 album has the same id and title, so a delete without the server condition would
    // remove it too.
    QCOMPARE(fixture.count("SELECT count(*) FROM album WHERE server_id = 'S2'"), 1);
}

// The same album arrives by two routes: a detail request keeps the cached cover fields, a list
// request clears them. The order matters, since after the list request there is no cover left to
// keep.
void TestAlbumArtistData::albumSavesKeepOrClearTheCachedCover()
{
    DataFixture fixture;
    AlbumRow cached = AlbumRow::fromServer(albumOf("a", "A"));
    cached.cachedCoverArtPath = QStringLiteral("covers/a.jpg");
    cached.cachedCoverArtMd5 = QStringLiteral("abc");
    runTask(saveAlbums({cached}));
    auto server = ScriptedService::make(MusicServerType::subsonic, true);
    Album renamed = albumOf("a", "A (Remaster)");
    server->onGetAlbum = [renamed](const QString&) { return std::optional<Album>(renamed); };
    server->onGetAlbums = [renamed](const AlbumQuery& q) { return pageOf(QList<Album>{renamed}, 1, q.page, q.pageSize); };

    const auto detail = runTask(albumDetailExt(server, "a"));
    QVERIFY(detail);
    auto stored = runTask(albumRowById("a", "default", "S1"));
    // The new title proves that the row was really rewritten, so the cover below was kept on
    // purpose and not because nothing was saved.
    QCOMPARE(stored->title, QStringLiteral("A (Remaster)"));
    QCOMPARE(stored->cachedCoverArtPath, std::optional<QString>("covers/a.jpg"));
    QCOMPARE(stored->cachedCoverArtMd5, std::optional<QString>("abc"));

    runTask(albumsExt(server));
    stored = runTask(albumRowById("a", "default", "S1"));
    QCOMPARE(stored->cachedCoverArtPath, std::nullopt);
    QCOMPARE(stored->cachedCoverArtMd5, std::nullopt);
}

void TestAlbumArtistData::artistsArePagedStoredAndSortedByIndex()
{
    DataFixture fixture;
    auto server = ScriptedService::make(MusicServerType::navidrome, true);
    server->onGetArtists = [](const ArtistQuery& q) {
        QList<Artist> page;
        // Pages count from 1: page 3 starts at 1000 and stops at 1234, giving 234 artists. The
        // letter runs from Z for 0 to A for 1233, where 1233 * 26 / 1234 is 25 in whole numbers.
        const int first = (q.page - 1) * q.pageSize;
        for (int i = first; i < qMin(first + q.pageSize, 1234); ++i) {
            // Index letters run backwards over the pages, so the answer must be re-sorted.
            const QChar letter = QChar(u'Z' - (i * 26 / 1234));
            page << artistOf(QString::number(i), QString(letter) + QString::number(i), MusicServerType::navidrome);
        }
        return pageOf(page, 1234, q.page, q.pageSize);
    };
    const auto result = runTask(artistsExt(server, QList<FilterItem>{{FilterType::keyword, "x"}}));

    // 1234 artists in pages of 500 take three requests: 500, 500 and 234.
    QCOMPARE(server->callCount("getArtists"), 3);
    for (const ArtistQuery& q : server->artistQueries) {
        QCOMPARE(q.pageSize, 500);
        QCOMPARE(q.searchText, std::optional<QString>("x"));
    }
    QCOMPARE(result.size(), 1234);
    QCOMPARE(fixture.count("SELECT count(*) FROM artist"), 1234);
    // Compares neighbours by index only; the order of names within one letter is not checked here.
    for (qsizetype i = 1; i < result.size(); ++i)
        QVERIFY(result[i - 1].indexType <= result[i].indexType);
    QCOMPARE(result.first().indexType, QStringLiteral("A"));

    // Each page is its own batch: a failure on the third page keeps the first two pages.
    DataFixture fresh;
    LogCapture log;
    auto failing = ScriptedService::make(MusicServerType::navidrome, true);
    // Borrows the first server's handler and calls it directly, so pages 1 and 2 are the same as
    // before and nothing is added to that server's log.
    failing->onGetArtists = [server](const ArtistQuery& q) {
        if (q.page == 3)
            throw ScriptedFailure("reset");
        return server->onGetArtists(q);
    };
    // Two full pages of 500 remain. The error ends the paging and is logged, not thrown to the
    // caller.
    QCOMPARE(runTask(artistsExt(failing)).size(), 1000);
    QVERIFY(log.contains("artistsExt error: reset"));
}

void TestAlbumArtistData::storedArtistsOrderByIndexThenName()
{
    DataFixture fixture;
    // "Bz" is saved before "Ba", so saving order cannot pass for name order. "Aaa" would come
    // first if artists of S2 were let in.
    runTask(saveArtists({ArtistRow::fromServer(artistOf("1", "Bz")), ArtistRow::fromServer(artistOf("2", "Ba")),
        ArtistRow::fromServer(artistOf("3", "Abba")), ArtistRow::fromServer(artistOf("4", "Aaa", MusicServerType::subsonic, "S2"))}));
    auto server = ScriptedService::make(MusicServerType::subsonic, false);

    QCOMPARE(namesOf(runTask(artistsExt(server))), (QStringList{"Abba", "Ba", "Bz"}));
    QVERIFY(server->calls.isEmpty());
}

// Direct mode is off for both servers, yet each request goes out: unlike the lists, artist detail
// does not depend on it.
void TestAlbumArtistData::artistDetailAlwaysAsksAndAnswersNoneOnError()
{
    DataFixture fixture;
    runTask(saveArtists({ArtistRow::fromServer(artistOf("ar1", "Stored"))}));
    LogCapture log;
    auto server = ScriptedService::make(MusicServerType::subsonic, false);
    server->onGetArtistInfo = [](const QString&) -> std::optional<Artist> { throw ScriptedFailure("gateway"); };

    // The stored "ar1" is not used as a fallback; an error gives nullopt.
    QCOMPARE(runTask(artistDetailExt(server, "ar1")), std::nullopt);
    QCOMPARE(server->callCount("getArtistInfo"), 1);
    QVERIFY2(log.contains("artistDetailExt error: gateway"), qPrintable(log.dump()));

    auto audioStation = ScriptedService::make(MusicServerType::audioStation, false);
    Artist fresh = artistOf("ar9", "Named", MusicServerType::audioStation);
    audioStation->onGetArtistInfo = [fresh](const QString&) { return std::optional<Artist>(fresh); };
    // With a name given, the audioStation server is asked by that name and not by "ar9". The reply
    // is then stored under its item id.
    const auto row = runTask(artistDetailExt(audioStation, "ar9", QStringLiteral("Named")));
    QCOMPARE(audioStation->keys, QStringList{"Named"});
    QVERIFY(row);
    QVERIFY(runTask(artistRowByItemId("ar9", "default", "S1")).has_value());

    // Needs the row saved by the step above: an empty answer must remove it, whereas an error only
    // yields no result.
    audioStation->onGetArtistInfo = [](const QString&) { return std::optional<Artist>(); };
    QCOMPARE(runTask(artistDetailExt(audioStation, "ar9")), std::nullopt);
    QCOMPARE(runTask(artistRowByItemId("ar9", "default", "S1")), std::nullopt);
}

QTEST_GUILESS_MAIN(TestAlbumArtistData)
#include "tst_album_artist_data.moc"
