/*
 * Exercises the Plex client's playlist, rating, scrobble, deletion and lyric calls against a fake
 * media server. A test connects a fresh fixture, runs one client coroutine to its end with
 * runTask, then compares the requests the fake recorded and often the playlists or ratings it now
 * holds. The request log is shared by the calls within a test, so steps that only prepare state
 * are followed by clearRequests before the calls that are counted. Adding songs needs the server
 * identity, which the client fetches once and then keeps, so the order of calls decides which
 * requests appear.
 */
#include "plex_fixture.h"

#include "server/errors/console_trace.h"
#include "server/http/http_error.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Query = QList<QPair<QString, QString>>;

// The fake's first playlist, titled "Playlist 1" and holding entries 1, 2 and 3 in a new fixture.
// The fake's own maps are keyed by number, hence the toInt() wherever its state is read.
const QString kPlaylist = QStringLiteral("3000001");

// Turns recorded requests into lines such as "DELETE /playlists/3000001/items/3", keeping their
// order, so one list comparison checks method, target, count and sequence together. The query is
// percent-decoded to keep expected strings readable, which also means "%2C" and "," compare as
// equal here.
QStringList methodsAndTargets(const QList<RecordedRequest>& requests)
{
    QStringList out;
    for (const RecordedRequest& r : requests)
        out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path + (r.rawQuery.isEmpty() ? "" : "?" + QUrl::fromPercentEncoding(r.rawQuery));
    return out;
}

} // namespace

// QTest stores data columns as meta types, so this has to come before the table that uses
// PlaylistUpdate, and outside the anonymous namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(PlaylistUpdate)

class TestPlexEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<PlexFixture> m_fixture;

    // Connecting adds nothing to the request log: tests that count requests straight after this
    // call see just those of the client call they make.
    PlexFixture& connected()
    {
        m_fixture->connect();
        return *m_fixture;
    }

private slots:
    // QTest runs init before each test function and each data row, so playlist edits made by one
    // row cannot reach the next.
    void init() { m_fixture = std::make_unique<PlexFixture>(); }
    void cleanup() { verifyAndDrop(m_fixture); }

    void playlistsAlwaysStartAtZero()
    {
        auto& f = connected();
        const PagedResult<Playlist> sized = runTask(f.client().getPlaylists(5));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"playlistType", "audio"}, {"X-Plex-Container-Start", "0"}, {"X-Plex-Container-Size", "5"}}));
        QCOMPARE(sized.items.size(), 2);
        QCOMPARE(sized.items[0].owner, f.account.login);
        QCOMPARE(sized.page, qint64(1));
        // pageSize echoes the 5 that was asked for, although two playlists came back.
        QCOMPARE(sized.pageSize, qint64(5));
        QCOMPARE(sized.total, std::optional<qint64>(2));
        // A size of 0 leaves the size parameter out altogether instead of sending "0"; the start
        // is still sent.
        runTask(f.client().getPlaylists(0));
        QCOMPARE(f.media.http().lastRequest().queryItems, (Query{{"playlistType", "audio"}, {"X-Plex-Container-Start", "0"}}));

        const PagedResult<Song> songs = runTask(f.client().getPlaylistSongs(kPlaylist, 1, 2, {}));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"type", "track"}, {"X-Plex-Container-Start", "0"}, {"X-Plex-Container-Size", "2"}}));
        QCOMPARE(songs.items.size(), 2);
        // The total is the playlist's full length of 3, not the 2 songs on this page.
        QCOMPARE(songs.total, std::optional<qint64>(3));
        QCOMPARE(runTask(f.client().getPlaylist(kPlaylist))->name, QString("Playlist 1"));
    }

    void createRightAfterARestartAsksForTheServerIdentityFirst()
    {
        auto& f = connected();
        // Precondition of the test: with the identity already loaded, the leading "GET /" checked
        // below would not be sent.
        QVERIFY(!f.server->info);
        const std::optional<QString> id = runTask(f.client().createPlaylist("Road trip"));
        QVERIFY(id);
        const QStringList sent = methodsAndTargets(f.media.http().requests());
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent[0], QString("GET /"));
        QCOMPARE(sent[1], QString("GET /library/sections"));
        QVERIFY(sent[2].startsWith("GET /library/sections/1/all?type=10"));
        // The machine identifier in the uri is what the first request was needed for. A playlist
        // is created without songs, so the uri ends right after "metadata/".
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"type", "audio"}, {"title", "Road trip"}, {"smart", "0"},
                        {"uri", "server://mid-4f2e/com.plexapp.plugins.library/library/metadata/"}}));
        // Looking the title up by the returned id proves that the id names the new playlist.
        QCOMPARE(f.media.playlistTitles.value(id->toInt()), QString("Road trip"));

        // The identity is known now: adding asks for it no more.
        f.media.http().clearRequests();
        PlaylistUpdate update;
        // Added songs travel together, joined by commas in one PUT, unlike removals, which take
        // one DELETE apiece.
        update.songIdsToAdd = {"1", "2", "3"};
        QVERIFY(runTask(f.client().updatePlaylist(*id, update)));
        QCOMPARE(methodsAndTargets(f.media.http().requests()),
                 QStringList{"PUT /playlists/" + *id + "/items?uri=server://mid-4f2e/com.plexapp.plugins.library/library/metadata/1,2,3"});
    }

    // A row gives the update, the exact requests it causes in order, and the entries and title the
    // fake must hold afterwards. Rows start from entries 1, 2, 3 and the title "Playlist 1".
    void updates_data()
    {
        QTest::addColumn<PlaylistUpdate>("update");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("title");
        PlaylistUpdate nothing;
        // An empty update counts as success without contacting the server.
        QTest::newRow("nothing to do") << nothing << QStringList() << QStringList{"1", "2", "3"} << "Playlist 1";
        PlaylistUpdate rename;
        rename.name = "Night";
        QTest::newRow("a name only") << rename << QStringList{"PUT /playlists/3000001?title=Night"}
                                     << QStringList{"1", "2", "3"} << "Night";
        PlaylistUpdate removals;
        // Deliberately unsorted, so sorting the ids before sending would fail the row.
        removals.itemIdsToRemove = {"3", "1", "2"};
        QTest::newRow("three removals in order")
            << removals
            << QStringList{"DELETE /playlists/3000001/items/3", "DELETE /playlists/3000001/items/1",
                           "DELETE /playlists/3000001/items/2"}
            << QStringList() << "Playlist 1";
        // Pins the order add, remove, rename. Entries go from 1,2,3 to 1,2,3,20 after the add,
        // then to 1,3,20 once entry 2 is deleted.
        PlaylistUpdate everything;
        everything.songIdsToAdd = {"20"};
        everything.itemIdsToRemove = {"2"};
        everything.name = "Mixed";
        QTest::newRow("every change of a mixed call is made")
            << everything
            << QStringList{"PUT /playlists/3000001/items?uri=server://mid-4f2e/com.plexapp.plugins.library/library/metadata/20",
                           "DELETE /playlists/3000001/items/2", "PUT /playlists/3000001?title=Mixed"}
            << QStringList{"1", "3", "20"} << "Mixed";
    }
    void updates()
    {
        QFETCH(PlaylistUpdate, update);
        auto& f = connected();
        // Loads the identity up front; otherwise rows that add songs would record an extra "GET
        // /". Clearing the log then hides this request too.
        runTask(f.client().getServerInfo());
        f.media.http().clearRequests();
        QVERIFY(runTask(f.client().updatePlaylist(kPlaylist, update)));
        QTEST(methodsAndTargets(f.media.http().requests()), "sent");
        QTEST(f.media.playlistEntries.value(kPlaylist.toInt()), "entries");
        QTEST(f.media.playlistTitles.value(kPlaylist.toInt()), "title");
    }

    void removalIdsAreTheEntriesRatingKeysAndAFailureIsRaised()
    {
        auto& f = connected();
        const PagedResult<Song> songs = runTask(f.client().getPlaylistSongs(kPlaylist, 1, 10, {}));
        PlaylistUpdate update;
        // The ids to remove come from the listing itself, so this also checks that playlist songs
        // carry a removeId the server accepts.
        for (const Song& song : songs.items)
            update.itemIdsToRemove << *song.removeId;
        // The list becomes 1, 999, 2, 3: one valid removal ahead of the refusal and two behind it.
        // Edits already made are not rolled back.
        update.itemIdsToRemove.insert(1, "999");  // no such entry: the server refuses it
        // Renaming is the last step of an update, so this title would show up if the call carried
        // on after the failure.
        update.name = "never";
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(f.client().updatePlaylist(kPlaylist, update)));
        // The removal before the refused one is done; nothing after it.
        QCOMPARE(f.media.playlistEntries.value(kPlaylist.toInt()), (QStringList{"2", "3"}));
        QCOMPARE(f.media.playlistTitles.value(kPlaylist.toInt()), QString("Playlist 1"));
    }

    void ratingsOnTheTenPointScale()
    {
        auto& f = connected();
        // With both ids set, the song is the one rated: the request carries key 3 and the 6
        // unscaled.
        RatingTarget both;
        both.songId = "3";
        both.albumId = "1000001";
        QVERIFY(runTask(f.client().setRating(6, both)));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"key", "3"}, {"identifier", "com.plexapp.plugins.library"}, {"rating", "6"}}));
        StarTarget album;
        album.albumId = "1000001";
        QVERIFY(runTask(f.client().star(album)));
        QCOMPARE(f.media.ratings.value("1000001"), 10);
        StarTarget song;
        song.starredSongId = "3";
        QVERIFY(runTask(f.client().star(song)));
        // Reads the song back from the server, so the writing and reading sides must agree that
        // the top rating means starred and that 0 does not.
        QVERIFY(runTask(f.client().getSong("3"))->starred);
        QVERIFY(runTask(f.client().unstar(song)));
        QCOMPARE(f.media.ratings.value("3"), 0);
        QVERIFY(!runTask(f.client().getSong("3"))->starred);
    }

    void scrobbleAndDeletions()
    {
        auto& f = connected();
        // Neither the flag nor the position argument appears in the request; the song's key and
        // the library identifier are the whole query.
        runTask(f.client().scrobble("7", true, 0));
        QCOMPARE(methodsAndTargets(f.media.http().requests()),
                 QStringList{"GET /:/scrobble?key=7&identifier=com.plexapp.plugins.library"});
        f.media.http().clearRequests();
        // Items are deleted one request at a time, in the order given.
        QVERIFY(runTask(f.client().deleteItems({"4", "5"})));
        QCOMPARE(methodsAndTargets(f.media.http().requests()),
                 (QStringList{"DELETE /library/metadata/4", "DELETE /library/metadata/5"}));
        f.media.http().clearRequests();
        QVERIFY(runTask(f.client().deletePlaylist(kPlaylist)));
        QCOMPARE(methodsAndTargets(f.media.http().requests()), QStringList{"DELETE /playlists/3000001"});
        QVERIFY(!f.media.playlistEntries.contains(kPlaylist.toInt()));
    }

    void lyricStreamsBecomeLrc()
    {
        auto& f = connected();
        // A line is a time in milliseconds and its text spans. 62005 is 1 min 2.005 s, giving
        // [01:02.005]; 3723004 is 62 min 3.004 s. Spans are joined as they are, a line without
        // spans keeps its time stamp, and the line at 0 stays last because lines are not sorted.
        f.media.lyricStreams.insert("5000010", {{62005, {"Hello", " world"}}, {3723004, {}}, {0, {"Start"}}});
        QStringList console;
        // The tap writes into console by reference, so the list is declared first and outlives it.
        ConsoleTraceTap tap([&](const QString& line) { console << line; });
        LyricsQuery query;
        query.title = "Song 10";
        query.artist = "Artist 1";
        // The source id is the part key followed by lyric stream ids. Stream 77 has no lyrics in
        // the fake: its failure is logged as one lyricError and the other stream is still
        // returned, which makes two requests in total.
        query.mediaSourceId = f.media.partKeyOf(10) + ",77,5000010";
        const QList<LyricsInfo> found = runTask(f.client().getLyrics(query));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].id, QString("5000010"));
        QCOMPARE(found[0].title, QString("Song 10"));
        QCOMPARE(found[0].artist, QString("Artist 1"));
        QCOMPARE(found[0].plugin, QString("com.plexapp.agents.lyricfind"));
        // Past one hour the minutes go on counting.
        QCOMPARE(found[0].lyric, QString("[01:02.005] Hello world\n[62:03.004] \n[00:00.000] Start"));
        QCOMPARE(f.media.http().requests().size(), 2);
        QVERIFY(console.filter("lyricError: ").size() == 1);

        f.media.http().clearRequests();
        // A part key without stream ids means there are no lyrics to fetch, giving an empty list.
        // A missing source id is an error instead. Neither case reaches the server.
        query.mediaSourceId = f.media.partKeyOf(10);
        QVERIFY(runTask(f.client().getLyrics(query)).isEmpty());
        query.mediaSourceId.reset();
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(f.client().getLyrics(query)));
        QCOMPARE(f.media.http().requestCount(), 0);
    }
};

// Supplies a QCoreApplication without needing a display. The moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPlexEdits)
#include "tst_plex_edits.moc"
