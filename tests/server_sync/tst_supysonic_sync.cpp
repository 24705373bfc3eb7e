/*
 * Runs library synchronisation against a real supysonic server and compares the local mirror with
 * what that server holds. Each test lays out tracks, starts the server over them, signs in through
 * a fresh fixture, runs the sync to its end and then reads the mirror's tables. One test goes on
 * to change the server and syncs a second time, so its result depends on the state the first copy
 * left behind. The server and fixture are local to a test, while the sync service and the current
 * music server are reached through global accessors.
 */
#include "integration_supysonic/supysonic_server.h"
#include "real_client_fixture.h"

#include "model/app_localizations.h"
#include "server/music_service_manager.h"
#include "server/signin/sign_in.h"
#include "server/sync/library_sync.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kUser = QStringLiteral("ann");
// The space, the ampersand and the non-ASCII letters must survive encoding on the way to the
// server, or sign-in fails.
const QString kPassword = QStringLiteral("pä ss&wörd 夏");

// The number is padded to two digits in the file name only: track(1, 5, title) gives "Ann/Album
// 1/05.mp3" with track number 5.
SupysonicServer::Track track(int album, int n, const QString& title)
{
    return {QStringLiteral("Ann/Album %1/%2.mp3").arg(album).arg(n, 2, 10, QLatin1Char('0')), title, QStringLiteral("Ann"),
            QStringLiteral("Album %1").arg(album), n};
}

// Titles come back in the query's order, so a caller has to sort its expected list before
// comparing.
QStringList storedTitles(const FirstStartFixture& fixture)
{
    QStringList titles;
    for (const SqlRow& row : fixture.rows(QStringLiteral("SELECT title FROM song ORDER BY title")))
        titles << row.value(QStringLiteral("title")).toString();
    return titles;
}

// Every playlist as "name: title,title…", from the mirror or from the server.
QStringList storedPlaylists(const FirstStartFixture& fixture)
{
    return fixture.playlists(QStringLiteral("l.name"), QStringLiteral("s.title"));
}

// Asks for the songs of each playlist in a separate request, for page 1 of at most 500. Only the
// finished lines are sorted; titles within a line keep the server's order, so song order counts in
// the comparison.
QStringList serverPlaylists(MusicService& client)
{
    QStringList lists;
    for (const Playlist& playlist : runTask(client.getPlaylists(0)).items) {
        QStringList titles;
        for (const Song& song : runTask(client.getPlaylistSongs(playlist.itemId, 1, 500, {})).items)
            titles << song.title;
        lists << playlist.name + QStringLiteral(": ") + titles.join(QLatin1Char(','));
    }
    lists.sort();
    return lists;
}

} // namespace

class TestSupysonicSync : public QObject {
    Q_OBJECT

private slots:
    // supysonic without its scanner tells no song count: the start-up check cannot count, and
    // the head of its newest albums does not move for a track added to an old album. Whatever
    // changed on the server (rescanned, then served again), the next start's sync brings the
    // mirror to the server's rows, playlists included, without a forced sync.
    void nextStartBringsTheMirrorToTheServer_data()
    {
        // The words are matched literally in the test. "dropped" has no comparison of its own: it
        // is the path left when no other word matches, so a new row needs its own branch.
        QTest::addColumn<QString>("change");
        QTest::newRow("track added to an old album") << "added";
        QTest::newRow("track dropped") << "dropped";
        QTest::newRow("track replaced") << "replaced";
        QTest::newRow("playlist edited on the server") << "playlist";
    }
    void nextStartBringsTheMirrorToTheServer()
    {
        QFETCH(QString, change);
        setAppLocale(QLocale(QStringLiteral("en")));
        QList<SupysonicServer::Track> tracks;
        for (int n = 1; n <= 4; ++n)
            tracks << track(1, n, QStringLiteral("Old %1").arg(n));
        for (int n = 1; n <= 3; ++n)
            tracks << track(2, n, QStringLiteral("Newer %1").arg(n));
        // Declared before the fixture, so it is destroyed after it and the server outlives the
        // fixture.
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, kUser, kPassword), qPrintable(supysonic.error()));
        FirstStartFixture fixture;
        QVERIFY(signInTo(MusicServerType::subsonic, supysonic.baseUrl(), kUser, kPassword));
        const std::shared_ptr<MusicService> client = musicServiceManager().currentMusicServer();
        QVERIFY(client);

        // A playlist of two of the first album's songs, then the first start's copy.
        AlbumQuery albums;
        albums.pageSize = 50;
        QString firstAlbum;
        for (const Album& album : runTask(client->getAlbums(albums)).items)
            if (album.title == QLatin1String("Album 1"))
                firstAlbum = album.id;
        QStringList oldIds;
        for (const Song& song : runTask(client->getAlbumSongs(firstAlbum)).items)
            oldIds << song.id;
        // The halves taken below, mid(0, 2) and mid(2), are two songs each only if all four were
        // found. An album that was not found leaves firstAlbum empty.
        QCOMPARE(oldIds.size(), 4);
        const auto playlist = runTask(client->createPlaylist(QStringLiteral("Mix")));
        QVERIFY(playlist);
        QVERIFY(runTask(client->updatePlaylist(*playlist, PlaylistUpdate{std::nullopt, oldIds.mid(0, 2), {}})));
        runTask(syncLibrary(librarySyncService()), 120000);
        QCOMPARE(fixture.count("song"), tracks.size());
        // The lists first: a mismatch shows both sides.
        QCOMPARE(storedPlaylists(fixture), serverPlaylists(*client));
        // Rules out a match between two empty lists above.
        QCOMPARE(storedPlaylists(fixture).size(), 1);

        // Starts as all seven titles; a playlist edit leaves it so, the other changes adjust it.
        QStringList expected;
        for (const auto& t : tracks)
            expected << t.title;
        QList<SupysonicServer::Track> added;
        if (change == QLatin1String("playlist")) {
            QVERIFY(runTask(client->updatePlaylist(*playlist, PlaylistUpdate{std::nullopt, oldIds.mid(2), {}})));
        } else {
            if (change == QLatin1String("added")) {
                added << track(1, 5, QStringLiteral("Late Addition"));
            } else {
                // tracks[1] is "Old 2", stored as "Ann/Album 1/02.mp3". The file goes while the
                // server is still running; the restart below follows it.
                QVERIFY(QFile::remove(QDir(supysonic.libraryPath()).filePath(tracks[1].file)));
                expected.removeAll(tracks[1].title);
                // One title leaves and one arrives, so the total stays at seven and a comparison
                // of counts alone would not show the change.
                if (change == QLatin1String("replaced"))
                    added << track(1, 6, QStringLiteral("Replacement"));
            }
            for (const auto& t : added)
                expected << t.title;
            QVERIFY2(supysonic.restart(added, kUser, kPassword), qPrintable(supysonic.error()));
        }
        expected.sort();

        // The same call as for the first copy, so the sync itself has to find out that something
        // changed.
        runTask(syncLibrary(librarySyncService()), 120000);
        QCOMPARE(storedTitles(fixture), expected);
        QCOMPARE(storedPlaylists(fixture), serverPlaylists(*client));
        QVERIFY(!librarySyncService().syncId);
    }


    void signInAndFullSyncCopyEverySong()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        QList<SupysonicServer::Track> tracks;
        for (int n = 0; n < 30; ++n) {
            // Six tracks to an album and two albums to an artist: 30 tracks make albums 0 to 4 and
            // artists 0 to 2, the last with one album. For n = 17 that is album 2, artist 1 and
            // track number 6.
            const int album = n / 6;
            const int artist = album / 2;
            tracks.append({QStringLiteral("Artist %1/Album %2/%3.mp3").arg(artist).arg(album).arg(n, 2, 10, QLatin1Char('0')),
                           QStringLiteral("Song %1").arg(n), QStringLiteral("Artist %1").arg(artist),
                           QStringLiteral("Album %1").arg(album), n % 6 + 1});
        }
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, kUser, kPassword), qPrintable(supysonic.error()));
        FirstStartFixture fixture;
        QVERIFY(signInTo(MusicServerType::subsonic, supysonic.baseUrl(), kUser, kPassword));

        // Passes true for the argument that the other test leaves at its default.
        runTask(syncLibrary(librarySyncService(), nullptr, true), 120000);
        QCOMPARE(fixture.count("song"), 30);
        QCOMPARE(fixture.count("album"), 5);
        QCOMPARE(fixture.count("artist"), 3);
        const auto titles = runTask(fixture.db->rawQuery(QStringLiteral("SELECT title FROM song ORDER BY title")));
        QStringList stored;
        for (const auto& row : titles)
            stored << row.value(QStringLiteral("title")).toString();
        QStringList expected;
        for (const auto& track : tracks)
            expected << track.title;
        // Sorted as text to match the query, so "Song 10" comes before "Song 2".
        expected.sort();
        QCOMPARE(stored, expected);
        QVERIFY(!librarySyncService().syncId);
    }
};

QTEST_GUILESS_MAIN(TestSupysonicSync)
#include "tst_supysonic_sync.moc"
