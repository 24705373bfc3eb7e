/*
 * Checks how the Audio Station service turns library calls into API parameters and turns the
 * answers into songs, albums, artists, playlists, folders and lyrics. Each test runs against a
 * fresh, signed-in fixture whose fake server records the calls. Typically a test runs one client
 * method, compares the parameters of the last recorded call as a sorted list, then checks the
 * parsed result. Answers queued with answerNext stand in for failures and unusual data. Cleanup
 * also fails a test when a fake noted a problem.
 */
#include "audio_station_fixture.h"

#include "base/md5_hex.h"
#include "server/errors/console_trace.h"
#include "server/http/http_error.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Params = QList<QPair<QString, QString>>;

// "key=value" of the parameters besides api, method and version.
QStringList named(const Params& params)
{
    // The three skipped keys are part of the call itself, and lastCall already selects by API and
    // method. For example, api, limit=5 and id=x become "id=x" and "limit=5".
    QStringList out;
    for (const auto& [key, value] : params)
        if (key != QLatin1String("api") && key != QLatin1String("method") && key != QLatin1String("version"))
            out.append(key + QLatin1Char('=') + value);
    // Sorting makes the comparison independent of the order in which the service adds parameters.
    // Expected lists must therefore be sorted too, which is what sorted() is for. Duplicate keys
    // stay in the list, so a parameter sent twice fails the comparison.
    out.sort();
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Keeps the order of the songs, so comparing the ids also checks the order of the result.
QStringList idsOf(const QList<Song>& songs)
{
    QStringList ids;
    for (const Song& song : songs)
        ids.append(song.id);
    return ids;
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a data-driven
// one, so edits to playlists or ratings in one test do not reach the next.
class TestAudioStationLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<AudioStationFixture> m_fixture;

    FakeDsm& dsm() { return m_fixture->dsm; }
    AudioStationService& client() { return m_fixture->client(); }
    QStringList lastCall(const QString& api, const QString& method)
    {
        const auto calls = dsm().calls(api, method);
        // The marker keeps "no such call" apart from a call that had no further parameters, which
        // gives an empty list.
        return calls.isEmpty() ? QStringList{"<none>"} : named(calls.last());
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<AudioStationFixture>();
        // Signing in also clears the recorded requests and the change counter, so the tests count
        // from zero.
        m_fixture->signIn();
    }
    void cleanup() { verifyAndDrop(m_fixture); }

    void songListParameters_data()
    {
        QTest::addColumn<SongQuery>("query");
        QTest::addColumn<QStringList>("expected");
        // Parameters expected in every row; each row adds its own and sorts the sum.
        const QStringList common{"additional=song_tag,song_audio,song_rating", "library=all"};
        SongQuery plain;
        plain.pageSize = 50;
        // Pages count from 1, so the offset is (3 - 1) * 50 = 100.
        plain.page = 3;
        QTest::newRow("page 3 of 50, newest first")
            << plain << sorted(common + QStringList{"offset=100", "limit=50", "sort_by=time", "sort_direction=DESC"});
        SongQuery random = plain;
        random.page = 1;
        random.random = true;
        // The title order is set on purpose: the random flag must win over it, and the direction
        // becomes ASC although descending was asked for.
        random.sortOptions = {SortOption{Sort::title, true}};
        QTest::newRow("random replaces the order")
            << random << sorted(common + QStringList{"offset=0", "limit=50", "sort_by=random", "sort_direction=ASC"});
        SongQuery unstarred = random;
        unstarred.random = false;
        // An explicit false differs from an unset favourite. It asks for songs without a rating,
        // rating_filter=0, and the 4.0 set below must not replace it.
        unstarred.favourite = false;
        unstarred.rating = 4.0;
        QTest::newRow("starred false wins over the rating")
            << unstarred << sorted(common + QStringList{"offset=0", "limit=50", "sort_by=title", "sort_direction=DESC",
                                                        "rating_filter=0"});
        SongQuery rated = plain;
        rated.page = 1;
        // A fractional rating is cut down to a whole one, so 3.7 is sent as 3 and not rounded to
        // 4.
        rated.rating = 3.7;
        // The service sends album and artist ids as names in the album and album_artist
        // parameters.
        rated.albumId = QStringLiteral("Album 1");
        rated.artistId = QStringLiteral("Artist 1");
        rated.searchText = QStringLiteral("Song");
        rated.genre = QStringLiteral("Genre 2");
        QTest::newRow("filters")
            << rated << sorted(common + QStringList{"offset=0", "limit=50", "sort_by=time", "sort_direction=DESC",
                                                    "rating_filter=3", "album=Album 1", "album_artist=Artist 1",
                                                    "filter=Song", "genre=Genre 2"});
        // Without a page size the limit parameter is left out altogether rather than sent as 0,
        // while the offset is still sent.
        SongQuery unbounded;
        QTest::newRow("no size: no limit")
            << unbounded << sorted(common + QStringList{"offset=0", "sort_by=time", "sort_direction=DESC"});
    }
    void songListParameters()
    {
        QFETCH(SongQuery, query);
        QFETCH(QStringList, expected);
        // The result is dropped because this test looks at the request alone.
        runTask(client().getSongs(query));
        QCOMPARE(lastCall("Song", "list"), expected);
        QCOMPARE(dsm().http().lastRequest().method, QByteArray("POST"));
    }

    void songPagesReadInOrder()
    {
        SongQuery query;
        query.pageSize = 5;
        // Page 2 of 5 skips the first five of the twelve songs, which leaves music_6 to music_10.
        // The total still counts the whole library.
        query.page = 2;
        const PagedResult<Song> page = runTask(client().getSongs(query));
        QCOMPARE(idsOf(page.items), (QStringList{"music_6", "music_7", "music_8", "music_9", "music_10"}));
        QCOMPARE(page.total, std::optional<qint64>(12));
        QCOMPARE(page.page, qint64(2));
        // The album id is the MD5 of the album name, not a value from the server. The fifth item
        // is music_10, which belongs to Album 2.
        QCOMPARE(page.items[4].albumId, md5Hex("Album 2"));
        QVERIFY(page.items[4].starred);
        // The creation time is derived from the place in the answer. music_7 is second on this
        // page and gets one minute past the epoch, although it is the seventh song overall.
        QCOMPARE(page.items[1].createTime, QDateTime(QDate(1970, 1, 1), QTime(0, 1), Qt::LocalTime));
    }

    void failedSongListIsRaised()
    {
        // An error in place of a page must not read as an empty library.
        dsm().answerNext("Song", "list", FakeDsm::failure(500));
        QStringList console;
        // Collects the console lines of the failing call, so the test can tell that the failure
        // was printed exactly once as well as raised.
        const ConsoleTraceTap tap([&](const QString& line) { console << line; });
        SongQuery query;
        query.pageSize = 5;
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client().getSongs(query)));
        QVERIFY(console.filter("failed to load songs: ").size() == 1);
        // The status still comes, without a count.
        dsm().answerNext("Song", "list", FakeDsm::failure(500));
        // The server information takes its song count from a song list call too. There the same
        // failure must cost only the count and not the whole answer.
        const MusicServerInfo info = runTask(client().getServerInfo());
        QVERIFY(info.scanStatus && !info.scanStatus->count);
    }

    void singleSongAndAlbumSongs()
    {
        const auto song = runTask(client().getSong("music_3"));
        QVERIFY(song);
        QCOMPARE(song->title, QStringLiteral("Song 3"));
        QCOMPARE(lastCall("Song", "getinfo"), sorted({"library=all", "id=music_3", "additional=song_tag,song_audio,song_rating"}));
        // An unknown id gives an empty result and does not throw.
        QVERIFY(!runTask(client().getSong("music_99")));

        const PagedResult<Song> album = runTask(client().getAlbumSongs("Album 2"));
        // The songs are dealt out to the four albums in turn, so Album 2 holds numbers 2, 6 and
        // 10.
        QCOMPARE(idsOf(album.items), (QStringList{"music_2", "music_6", "music_10"}));
        // The result reports page size 0 for an unpaged list, although the request below carries
        // limit=100000.
        QCOMPARE(album.pageSize, qint64(0));
        // Album songs are read with GET, while getSongs sends the same API call as POST.
        QCOMPARE(dsm().http().lastRequest().method, QByteArray("GET"));
        QCOMPARE(lastCall("Song", "list"), sorted({"library=all", "album=Album 2", "additional=song_tag,song_audio,song_rating",
                                                   "sort_by=title", "sort_direction=ASC", "limit=100000"}));
    }

    void albums()
    {
        AlbumQuery query;
        query.pageSize = 2;
        // Page 2 of 2 gives offset 2. Artist 1 has just two albums, so the page is empty while the
        // total still says 2.
        query.page = 2;
        query.sortOptions = {SortOption{Sort::title, false}};
        query.artistId = QStringLiteral("Artist 1");
        const PagedResult<Album> page = runTask(client().getAlbums(query));
        QCOMPARE(lastCall("Album", "list"), sorted({"sort_by=title", "sort_direction=ASC", "library=all",
                                                    "additional=avg_rating", "offset=2", "limit=2", "artist=Artist 1"}));
        QCOMPARE(page.total, std::optional<qint64>(2));
        QVERIFY(page.items.isEmpty());

        // A single album is looked up by name: the album list is filtered with that name and
        // limited to one entry. The id that comes back is again the MD5 of the name.
        const auto album = runTask(client().getAlbum("Album 3"));
        QVERIFY(album);
        QCOMPARE(album->id, md5Hex("Album 3"));
        QCOMPARE(lastCall("Album", "list"), sorted({"sort_by=time", "sort_direction=DESC", "library=all",
                                                    "additional=avg_rating", "offset=0", "limit=1", "filter=Album 3"}));

        // Play history is not an order the server knows: nothing is asked.
        const int before = dsm().http().requestCount();
        AlbumQuery played;
        played.pageSize = 20;
        // The play-history order comes second here, which shows that one such entry anywhere in
        // this list is enough to skip the request.
        played.sortOptions = {SortOption{Sort::title, false}, SortOption{Sort::recentPlay, true}};
        const PagedResult<Album> none = runTask(client().getAlbums(played));
        QVERIFY(none.items.isEmpty());
        // The empty page still reports the page size that was asked for.
        QCOMPARE(none.pageSize, qint64(20));
        QCOMPARE(dsm().http().requestCount(), before);
    }

    void artists()
    {
        // Without a query the artists come from the Search API with an empty keyword and the
        // default limit of 20.
        const PagedResult<Artist> all = runTask(client().getArtists());
        QCOMPARE(all.items.size(), 3);
        QCOMPARE(all.total, std::optional<qint64>(3));
        QCOMPARE(lastCall("Search", "list"),
                 sorted({"keyword=", "sort_by=title", "sort_direction=ASC", "offset=0", "limit=20"}));

        ArtistQuery starred;
        // Asking for favourites switches to the Artist API, which sorts by name instead of title.
        // Page size 0 leaves out the limit.
        starred.favourite = true;
        starred.pageSize = 0;
        runTask(client().getArtists(starred));
        QCOMPARE(lastCall("Artist", "list"),
                 sorted({"additional=avg_rating", "sort_by=name", "sort_direction=ASC", "offset=0"}));
    }

    void artistInfoPicksTheClosestName()
    {
        // The answer is deliberately unordered and holds an empty name. For "Ann" the winner is
        // "Anna", one letter longer, and not "Ann Lee", which starts with the whole name but is
        // four characters longer, nor "Joanna", which comes first.
        const QJsonArray artists{QJsonObject{{"name", "Joanna"}}, QJsonObject{{"name", "Ann Lee"}},
                                 QJsonObject{{"name", "Anna"}}, QJsonObject{{"name", ""}}};
        dsm().answerNext("Artist", "list", FakeDsm::success({{"artists", artists}, {"total", 4}}));
        const auto best = runTask(client().getArtistInfo("Ann"));
        QVERIFY(best);
        QCOMPARE(best->name, QStringLiteral("Anna"));
        QCOMPARE(lastCall("Artist", "list"), sorted({"additional=avg_rating", "sort_by=name", "sort_direction=ASC",
                                                     "offset=0", "limit=20", "filter=Ann"}));
        // A lone candidate is taken even though "Bo" has nothing in common with "Zed": there is no
        // minimum likeness.
        dsm().answerNext("Artist", "list",
                         FakeDsm::success({{"artists", QJsonArray{QJsonObject{{"name", "Bo"}}}}, {"total", 1}}));
        QCOMPARE(runTask(client().getArtistInfo("Zed"))->name, QStringLiteral("Bo"));
        // Only an answer without artists gives no result.
        dsm().answerNext("Artist", "list", FakeDsm::success({{"artists", QJsonArray()}, {"total", 0}}));
        QVERIFY(!runTask(client().getArtistInfo("Zed")));
    }

    void genresAreUniqueAndSorted()
    {
        // Rock appears twice and the order is mixed, so the service itself has to drop the
        // duplicate and sort.
        const QJsonArray genres{QJsonObject{{"name", "Rock"}}, QJsonObject{{"name", "Blues"}},
                                QJsonObject{{"name", "Rock"}}, QJsonObject{{"name", "摇滚"}}};
        dsm().answerNext("Genre", "list", FakeDsm::success({{"genres", genres}}));
        const QList<Genre> found = runTask(client().getGenres());
        QStringList titles;
        for (const Genre& genre : found) {
            titles.append(genre.title);
            // Genres have no id of their own here, so the title serves as the item id and all
            // share one section.
            QCOMPARE(genre.itemId, genre.title);
            QCOMPARE(genre.sectionId, QStringLiteral("default"));
        }
        QCOMPARE(titles, (QStringList{"Blues", "Rock", "摇滚"}));
        QCOMPARE(lastCall("Genre", "list"), sorted({"library=all", "offset=0", "sort_by=name", "sort_direction=ASC"}));
    }

    void playlists()
    {
        // An explicit 0 means no limit, whereas the call without an argument below sends limit=20.
        const PagedResult<Playlist> lists = runTask(client().getPlaylists(0));
        QCOMPARE(lists.items.size(), 2);
        QCOMPARE(lists.items[0].owner, QStringLiteral("ann"));
        QCOMPARE(lastCall("Playlist", "list"), sorted({"library=all", "offset=0"}));
        runTask(client().getPlaylists());
        QCOMPARE(lastCall("Playlist", "list"), sorted({"library=all", "offset=0", "limit=20"}));

        const auto one = runTask(client().getPlaylist("playlist_personal_normal/2"));
        QVERIFY(one);
        QCOMPARE(one->name, QStringLiteral("List 2"));

        // Page 2 of 2 starts at offset 2, and the list has three songs, so only music_3 is left.
        const PagedResult<Song> second = runTask(client().getPlaylistSongs("playlist_personal_normal/1", 2, 2, {}));
        QCOMPARE(lastCall("Playlist", "getinfo"),
                 sorted({"library=all", "id=playlist_personal_normal/1",
                         "additional=songs_song_tag,songs_song_audio,songs_song_rating", "sort_direction=ASC", "limit=2",
                         "offset=2"}));
        QCOMPARE(idsOf(second.items), QStringList{"music_3"});
        // The remove id is the zero-based position in the whole playlist, offset 2 plus index 0,
        // and not the position on the page. A song id could not tell two entries of the same song
        // apart.
        QCOMPARE(second.items[0].removeId, std::optional<QString>("2"));
        QCOMPARE(second.total, std::optional<qint64>(3));
        // An unknown playlist reads as an empty page without a total instead of raising an error.
        const PagedResult<Song> missing = runTask(client().getPlaylistSongs("playlist_personal_normal/9", 1, 2, {}));
        QVERIFY(missing.items.isEmpty() && !missing.total);
    }

    void playlistEdits_data()
    {
        QTest::addColumn<QStringList>("add");
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("songsAfter");
        // The server replaces a range of entries. Offset 1 and limit 2 cover music_2 and music_3,
        // and music_3 is put back in their place, so only music_2 disappears.
        QTest::newRow("remove the middle song")
            << QStringList{"music_3"} << QStringList{"1", "2"} << "updatesongs"
            << sorted({"offset=1", "limit=2", "id=playlist_personal_normal/1", "songs=music_3"})
            << QStringList{"music_1", "music_3"};
        // Offset -1 with limit 0 replaces nothing and puts the songs at the end.
        QTest::newRow("append with an empty range")
            << QStringList{"music_9", "music_10"} << QStringList{} << "updatesongs"
            << sorted({"offset=-1", "limit=0", "id=playlist_personal_normal/1", "songs=music_9,music_10"})
            << QStringList{"music_1", "music_2", "music_3", "music_9", "music_10"};
        QTest::newRow("neither: rename") << QStringList{} << QStringList{} << "rename"
                                         << sorted({"id=playlist_personal_normal/1", "new_name=Evening"})
                                         << QStringList{"music_1", "music_2", "music_3"};
    }
    void playlistEdits()
    {
        QFETCH(QStringList, add);
        QFETCH(QStringList, range);
        QFETCH(QString, method);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, songsAfter);
        PlaylistUpdate update;
        update.songIdsToAdd = add;
        update.itemIdsToRemove = range;
        // The name is set in every row. The last row shows that it goes out as a rename when there
        // are no songs to add and no range to replace.
        update.name = QStringLiteral("Evening");
        QVERIFY(runTask(client().updatePlaylist("playlist_personal_normal/1", update)));
        QCOMPARE(lastCall("Playlist", method), expected);
        // Reads the playlist back, because a correct form alone would not show that the songs
        // ended up in the right order.
        QCOMPARE(idsOf(runTask(client().getPlaylistSongs("playlist_personal_normal/1", 1, 10, {})).items), songsAfter);
    }

    void createDeleteRateAndStar()
    {
        // The library starts with two playlists, so the new one gets number 3.
        QCOMPARE(runTask(client().createPlaylist("Night")), std::optional<QString>("playlist_personal_normal/3"));
        QCOMPARE(lastCall("Playlist", "create"), sorted({"name=Night", "library=personal"}));
        QVERIFY(runTask(client().deletePlaylist("playlist_personal_normal/3")));
        QCOMPARE(lastCall("Playlist", "delete"), QStringList{"id=playlist_personal_normal/3"});

        // The server has ratings and no star: starring sends rating 5 and unstarring sends rating
        // 0, which also discards any other rating the song had.
        QVERIFY(runTask(client().star(StarTarget{QStringLiteral("music_1"), {}, {}})));
        QCOMPARE(lastCall("Song", "setrating"), sorted({"id=music_1", "rating=5"}));
        QVERIFY(runTask(client().getSong("music_1"))->starred);
        QVERIFY(runTask(client().unstar(StarTarget{QStringLiteral("music_1"), {}, {}})));
        QCOMPARE(lastCall("Song", "setrating"), sorted({"id=music_1", "rating=0"}));
        // A target without a song id is answered with false and not with an exception.
        QVERIFY(!runTask(client().star(StarTarget{{}, {}, QStringLiteral("album")})));

        // A refusal from the server is raised, so callers must expect an exception as well as a
        // false result.
        dsm().answerNext("Playlist", "delete", FakeDsm::failure(408));
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client().deletePlaylist("playlist_personal_normal/1")));
    }

    void folders()
    {
        // Without a folder id the root is listed, and no id parameter is sent.
        const PagedResult<FolderEntry> root = runTask(client().getFolderItems(1, std::nullopt, 50));
        QCOMPARE(lastCall("Folder", "list"), sorted({"library=all", "limit=50", "offset=0",
                                                     "additional=song_tag,song_audio,song_rating", "sort_by=song_rating",
                                                     "sort_direction=ASC"}));
        QCOMPARE(root.items.size(), 4);  // the playlist entry is skipped
        // The home folder is marked at the root; inside dir_1 below, the title is the bare "ann".
        QCOMPARE(std::get<Folder>(root.items[1]).title, QStringLiteral("ann (home)"));
        // Songs are numbered among the songs only.
        QCOMPARE(std::get<Song>(root.items[3]).createTime, QDateTime(QDate(1970, 1, 1), QTime(0, 1), Qt::LocalTime));

        // Page 2 of 10 gives offset 10.
        const PagedResult<FolderEntry> inner = runTask(client().getFolderItems(2, QStringLiteral("dir_1"), 10));
        QVERIFY(lastCall("Folder", "list").contains("id=dir_1"));
        QVERIFY(lastCall("Folder", "list").contains("offset=10"));
        QCOMPARE(std::get<Folder>(inner.items[0]).title, QStringLiteral("ann"));
    }

    void search()
    {
        // One request serves artists, albums and songs together.
        const SearchResult found = runTask(client().serverSearch("1"));
        QCOMPARE(lastCall("Search", "list"), sorted({"library=all", "keyword=1", "limit=500", "offset=0", "sort_by=title",
                                                     "sort_direction=ASC", "additional=song_tag,song_audio,song_rating"}));
        QCOMPARE(found.artists.size(), 1);
        QCOMPARE(found.albums.size(), 1);
        // The keyword matches anywhere in a name, so "1" finds songs 1, 10, 11 and 12, but only
        // one of the three artists and one of the four albums.
        QCOMPARE(idsOf(found.songs), (QStringList{"music_1", "music_10", "music_11", "music_12"}));
    }

    void lyrics()
    {
        dsm().lyrics.insert("music_1", "[00:01.00]la");
        // The fields are positional: artist, limit, one left empty here, song id and title. The
        // search further down sends the artist, limit and title on.
        const LyricsQuery query{"Artist 1", 3, {}, "music_1", "Song 1"};
        const QList<LyricsInfo> own = runTask(client().getLyrics(query));
        QCOMPARE(own.size(), 1);
        QCOMPARE(own[0].plugin, QStringLiteral("AudioStation API"));
        QCOMPARE(own[0].lyric, QStringLiteral("[00:01.00]la"));
        QCOMPARE(own[0].id, QStringLiteral("music_1"));
        // Lyrics stored for the song itself end the lookup, so no search is sent.
        QCOMPARE(dsm().calls("LyricsSearch", "searchlyrics").size(), 0);

        // Lyrics made only of white space count as missing and lead on to the search.
        dsm().lyrics.insert("music_2", "  \n ");
        // Both hits share the id h1, so one entry must remain, and it has to be the first, "one".
        dsm().lyricSearchHits = {
            QJsonObject{{"id", "h1"}, {"title", "T"}, {"artist", "A"}, {"plugin", "p"},
                        {"additional", QJsonObject{{"full_lyrics", "one"}}}},
            QJsonObject{{"id", "h1"}, {"title", "T2"}, {"artist", "A"}, {"plugin", "p"},
                        {"additional", QJsonObject{{"full_lyrics", "again"}}}}};
        const QList<LyricsInfo> searched = runTask(client().getLyrics({"Artist 2", 3, {}, "music_2", "Song 2"}));
        QCOMPARE(searched.size(), 1);
        QCOMPARE(searched[0].lyric, QStringLiteral("one"));
        QCOMPARE(lastCall("LyricsSearch", "searchlyrics"),
                 sorted({"title=Song 2", "artist=Artist 2", "limit=3", "additional=full_lyrics"}));

        // A failing search gives nothing; a failing lyric request is raised.
        dsm().lyrics.remove("music_2");
        dsm().answerNext("LyricsSearch", "searchlyrics", FakeDsm::failure(1));
        // The search is only a fallback, so its failure leaves an empty list. The song's own
        // lyrics come first, and a failure there is raised.
        QVERIFY(runTask(client().getLyrics({"Artist 2", 3, {}, "music_2", "Song 2"})).isEmpty());
        dsm().answerNext("Lyrics", "getlyrics", FakeDsm::failure(1));
        QVERIFY_THROWS_EXCEPTION(HttpError, runTask(client().getLyrics(query)));
    }

    void serverInfo_data()
    {
        QTest::addColumn<QString>("versionString");
        QTest::addColumn<QString>("version");
        QTest::newRow("version text") << "6.2.4-5063" << "6.2.4-5063";
        // When the version text is empty, the version is put together from its numeric parts.
        QTest::newRow("version parts") << "" << "6.2.2";
    }
    void serverInfo()
    {
        QFETCH(QString, versionString);
        QFETCH(QString, version);
        dsm().versionString = versionString;
        const MusicServerInfo info = runTask(client().getServerInfo());
        QCOMPARE(info.type, std::optional<QString>("Audio Station"));
        QCOMPARE(info.serverVersion, std::optional<QString>(version));
        QVERIFY(info.scanStatus && !info.scanStatus->scanning);
        QCOMPARE(info.scanStatus->count, std::optional<qint64>(12));
        // The answer is also stored in the server configuration, and the change callback runs once
        // for it.
        QCOMPARE(m_fixture->server->info->serverVersion, std::optional<QString>(version));
        QCOMPARE(m_fixture->changes, 1);
        // The count comes from the total of a one-song page: limit=1 keeps the answer small while
        // the total still says 12.
        QCOMPARE(lastCall("Song", "list"), sorted({"sort_by=title", "sort_direction=ASC", "library=all",
                                                   "additional=song_tag,song_audio,song_rating", "offset=0", "limit=1"}));
    }

    void malformedListsFail()
    {
        // The answer claims success and a total of 3 but has no album array. It must throw, or the
        // broken answer would pass for an empty library.
        dsm().answerNext("Album", "list", FakeDsm::success({{"total", 3}}));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(client().getAlbums(AlbumQuery{})));
    }
};

QTEST_GUILESS_MAIN(TestAudioStationLibrary)
#include "tst_audio_station_library.moc"
