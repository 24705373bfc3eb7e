/*
 * Checks the library reads of one client class against a fake media server, as Jellyfin and as
 * Emby: songs, albums, artists, genres, playlists, folders and search. Each test builds a
 * signed-in fixture with make(), runs a client call to its end with runTask, then compares both
 * the converted result and the request the fake recorded. All tests share m_fixture, which is
 * replaced by make() and dropped in cleanup(), so nothing carries over between rows. The order
 * inside a test matters: last() sees just the newest request, and request counts hold from the
 * latest clearRequests().
 */
#include "media_browser_fixture.h"

#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// Test data columns hold their values as meta types, so the list of sort options must be declared
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(QList<velorin::SortOption>)

class TestMediaBrowserLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<MediaBrowserFixture> m_fixture;

    // Builds a fresh fixture, fills the fake and signs in, so tests start with a token. Besides
    // the songs the library has 4 albums, 3 artists and 2 genres, counts that later checks rely
    // on. The returned reference dies with m_fixture, at cleanup() or at the next make().
    MediaBrowserFixture& make(bool emby, int songs = 20)
    {
        m_fixture = std::make_unique<MediaBrowserFixture>(emby);
        m_fixture->fake.generateLibrary(songs, 4, 3, 2);
        m_fixture->signIn();
        return *m_fixture;
    }
    // Returns a copy, so a saved request stays as it was while later client calls replace the
    // newest one. Needs a fixture made before.
    RecordedRequest last() const { return m_fixture->fake.http().lastRequest(); }

private slots:
    // QtTest runs this after every row, also when a check has returned early from the test.
    void cleanup() { verifyAndDrop(m_fixture); }

    // The _data ending keeps QtTest from running this as a test. The other _data slots call it to
    // get the rows with the "emby" column.
    void kinds_data() { addKindRows(); }

    void songSortAndPaging_data()
    {
        QTest::addColumn<QList<SortOption>>("sorts");
        QTest::addColumn<QString>("sortBy");   // "" = no sort words
        QTest::addColumn<QString>("sortOrder");
        QTest::newRow("default") << QList<SortOption>{} << "DateCreated" << "Descending";
        // Several options join their words in order, but one SortOrder goes out for the whole
        // list, here that of the first option.
        QTest::newRow("year desc, title asc")
            << QList<SortOption>{{Sort::productionYear, true}, {Sort::title, false}}
            << "PremiereDate,ProductionYear,SortName" << "Descending";
        // An ascending album sort leaves out both sort parameters, and the next row shows that it
        // does so from second place too. Descending, it is sent as an ordinary sort.
        QTest::newRow("album asc") << QList<SortOption>{{Sort::album, false}} << "" << "";
        QTest::newRow("album asc later") << QList<SortOption>{{Sort::title, false}, {Sort::album, false}} << "" << "";
        QTest::newRow("album desc") << QList<SortOption>{{Sort::album, true}} << "Album" << "Descending";
        QTest::newRow("star time") << QList<SortOption>{{Sort::starTime, false}} << "SortName" << "Ascending";
    }
    void songSortAndPaging()
    {
        QFETCH(QList<SortOption>, sorts);
        QFETCH(QString, sortBy);
        QFETCH(QString, sortOrder);
        // With 120 songs and pages of 50, page 3 starts at (3 - 1) * 50 = 100 and holds the last
        // 20, s101 to s120.
        auto& f = make(false, 120);
        SongQuery query;
        query.pageSize = 50;
        query.page = 3;
        query.sortOptions = sorts;
        const PagedResult<Song> result = runTask(f.client().getSongs(query));
        const RecordedRequest request = last();
        QCOMPARE(request.path, QString("/Users/u1/Items"));
        QCOMPARE(request.query("StartIndex"), QString("100"));
        QCOMPARE(request.query("Limit"), QString("50"));
        // An absent parameter and an empty one both read as an empty string, so presence is
        // checked apart from the value.
        QCOMPARE(request.hasQuery("SortBy"), !sortBy.isEmpty());
        QCOMPARE(request.query("SortBy"), sortBy);
        QCOMPARE(request.query("SortOrder"), sortOrder);
        // The query names no section: the client fills in the music section itself and also marks
        // each song with it, as sectionId below shows for the first.
        QCOMPARE(request.query("ParentId"), QString("lib-music"));
        QCOMPARE(result.items.size(), 20);
        QCOMPARE(result.total, std::optional<qint64>(120));
        QCOMPARE(result.page, qint64(3));
        QCOMPARE(result.items.first().id, QString("s101"));
        QCOMPARE(result.items.first().sectionId, QString("lib-music"));
    }

    void albumSortAppendsSortName()
    {
        auto& f = make(true);
        AlbumQuery query;
        // A page size of 0 asks for everything, so no Limit is sent.
        query.pageSize = 0;
        runTask(f.client().getAlbums(query));
        QCOMPARE(last().query("SortBy"), QString("DateCreated,SortName"));
        QCOMPARE(last().query("SortOrder"), QString("Descending"));
        QVERIFY(!last().hasQuery("Limit"));
        query.sortOptions = {{Sort::productionYear, true}, {Sort::title, false}};
        query.pageSize = 10;
        query.artistId = "ar1";
        const PagedResult<Album> albums = runTask(f.client().getAlbums(query));
        // SortName is appended to whatever the options gave, without a check for duplicates: year
        // gives PremiereDate,ProductionYear, title gives SortName, and the fixed one follows.
        QCOMPARE(last().query("SortBy"), QString("PremiereDate,ProductionYear,SortName,SortName"));
        QCOMPARE(last().query("artistIds"), QString("ar1"));
        QCOMPARE(last().query("Fields"), QString("SortName,BasicSyncInfo,ChildCount,DateCreated,ProductionYear"));
        QCOMPARE(last().query("EnableImageTypes"), QString("Primary,Backdrop,Thumb"));
        QCOMPARE(albums.items.size(), 4);
        QCOMPARE(albums.items.first().serverType, QString("emby"));
    }

    void songFilters_data() { kinds_data(); }
    void songFilters()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        SongQuery query;
        query.pageSize = 10;
        query.albumId = "al2";
        query.artistId = "ar1";
        query.searchText = "Song";
        query.favourite = true;
        query.years = QStringList{"2001", "2002"};
        query.sortOptions = {{Sort::album, false}};
        runTask(f.client().getSongs(query));
        const RecordedRequest request = last();
        // An album id takes the place of the music section as the parent.
        QCOMPARE(request.query("ParentId"), QString("al2"));
        QCOMPARE(request.query("ArtistIds"), QString("ar1"));
        QCOMPARE(request.query("SearchTerm"), QString("Song"));
        QCOMPARE(request.query("isFavorite"), QString("true"));
        QCOMPARE(request.query("Years"), QString("2001,2002"));
        // The ascending album sort also drops the sort words when filters are set.
        QVERIFY(!request.hasQuery("SortBy"));

        // A genre: Emby filters by it, Jellyfin answers an empty page without asking.
        f.fake.http().clearRequests();
        SongQuery byGenre;
        byGenre.pageSize = 7;
        byGenre.genre = "g1";
        const PagedResult<Song> page = runTask(f.client().getSongs(byGenre));
        if (emby) {
            QCOMPARE(last().query("GenreIds"), QString("g1"));
        } else {
            // Zero requests means that not even the views were read. The empty page still echoes
            // the page size asked for and leaves the total unset instead of claiming 0.
            QCOMPARE(f.fake.http().requestCount(), 0);
            QVERIFY(page.items.isEmpty());
            QVERIFY(!page.total);
            QCOMPARE(page.page, qint64(1));
            QCOMPARE(page.pageSize, qint64(7));
        }
    }

    void embyConvertsSongsOnlyOn200()
    {
        auto& f = make(true);
        SongQuery query;
        query.pageSize = 5;
        // 203 is a success status, so the call does not throw, yet the item is left out while the
        // total of 9 is still read.
        f.fake.answerNext("GET", "/Users/u1/Items", FakeReply::json(R"({"Items":[{"Id":"x"}],"TotalRecordCount":9})", 203));
        const PagedResult<Song> result = runTask(f.client().getSongs(query));
        QVERIFY(result.items.isEmpty());
        QCOMPARE(result.total, std::optional<qint64>(9));
    }

    void artistsAndGenres_data() { kinds_data(); }
    void artistsAndGenres()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        ArtistQuery query;
        query.pageSize = 0;
        const PagedResult<Artist> artists = runTask(f.client().getArtists(query));
        QCOMPARE(last().path, QString("/Artists"));
        // The start index is sent even when no limit is.
        QCOMPARE(last().query("StartIndex"), QString("0"));
        QVERIFY(!last().hasQuery("Limit"));
        QCOMPARE(last().query("userId"), QString("u1"));
        QCOMPARE(artists.items.size(), 3);
        QCOMPARE(artists.items.first().biography, std::optional<QString>("About artist 1"));

        const QList<Genre> genres = runTask(f.client().getGenres());
        QCOMPARE(last().path, QString("/Genres"));
        QCOMPARE(last().query("ParentId"), QString("lib-music"));
        QCOMPARE(genres.size(), 2);
        QCOMPARE(genres.first().itemId, QString("g1"));
        // The server type comes from the client's kind and is stamped on the converted item.
        QCOMPARE(genres.first().serverType, QString(emby ? "emby" : "jellyfin"));
    }

    void noMusicSectionMeansNoParentAndNoGenres_data() { kinds_data(); }
    void noMusicSectionMeansNoParentAndNoGenres()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        // Changing the views after make() works because signing in has not read them yet. The
        // client reads them when a call first needs a section.
        f.fake.views = QJsonArray{QJsonObject{{"Id", "v1"}, {"CollectionType", "movies"}}};
        SongQuery query;
        query.pageSize = 5;
        runTask(f.client().getSongs(query));
        QVERIFY(!last().hasQuery("ParentId"));
        QVERIFY(!f.server->selectedSectionKey);
        f.fake.http().clearRequests();
        QVERIFY(runTask(f.client().getGenres()).isEmpty());
        // The song call has already read the views, but a reply without a usable section does not
        // count as cached, so they are read again. The genre request itself is never sent.
        QCOMPARE(f.fake.http().requestCount(), 1);  // only the views
        if (emby) {
            f.fake.http().clearRequests();
            // Folder browsing needs a section as its root. Without one the answer is an empty page
            // with a known total of 0, and no items are requested.
            const auto folders = runTask(f.client().getFolderItems(1, std::nullopt, 20));
            QVERIFY(folders.items.isEmpty());
            QCOMPARE(folders.total, std::optional<qint64>(0));
            QCOMPARE(f.fake.http().requests("/Users/u1/Items").size(), 0);
        }
    }

    void playlists_data() { kinds_data(); }
    void playlists()
    {
        QFETCH(bool, emby);
        auto& f = make(emby);
        const PagedResult<Playlist> lists = runTask(f.client().getPlaylists(20));
        QCOMPARE(lists.items.size(), 2);
        QCOMPARE(lists.items.first().owner, QString("ann"));
        QCOMPARE(lists.total, std::optional<qint64>(2));
        // Emby ties the playlist request to a section, which is why it has to read the views
        // first.
        QCOMPARE(last().hasQuery("ParentId"), emby);
        // Jellyfin never asks for the sections here.
        QCOMPARE(f.fake.http().requests(emby ? "/Users/u1/Views" : "/UserViews").size(), emby ? 1 : 0);

        // Page 1 with two of three songs: the total reports the whole playlist, not the page.
        const PagedResult<Song> songs = runTask(f.client().getPlaylistSongs("p1", 1, 2, {}));
        QCOMPARE(last().path, QString("/Playlists/p1/Items"));
        QCOMPARE(songs.items.size(), 2);
        QCOMPARE(songs.total, std::optional<qint64>(3));
        // The id for removing a song belongs to its playlist entry and differs from the song's own
        // id.
        QCOMPARE(songs.items.first().removeId, std::optional<QString>("e1"));

        QCOMPARE(runTask(f.client().getPlaylist("p2"))->name, QString("Playlist 2"));
    }

    void singleItemsAndAlbumSongs()
    {
        // 56 songs spread over 4 albums give 14 each.
        auto& f = make(false, 14 * 4);
        const PagedResult<Song> album = runTask(f.client().getAlbumSongs("al1"));
        QCOMPARE(album.items.size(), 14);
        QCOMPARE(album.total, std::optional<qint64>(14));
        QCOMPARE(album.page, qint64(1));
        // Album songs come as one unlimited page, reported as page 1 with size 0.
        QCOMPARE(album.pageSize, qint64(0));

        QCOMPARE(runTask(f.client().getSong("s3"))->title, QString("Song 3"));
        QCOMPARE(runTask(f.client().getAlbum("al2"))->coverArtId, QString("Items/al2/Images/Primary?tag=pic-al2"));
        // A success status other than 200 gives no song at all, not a song with empty fields.
        f.fake.answerNext("GET", "/Users/u1/Items/s3", FakeReply::json("{}", 204));
        QVERIFY(!runTask(f.client().getSong("s3")));
        QCOMPARE(runTask(f.client().getSimilarSongs("s1")).size(), 2);
        QCOMPARE(last().query("Limit"), QString("20"));
    }

    void artistInfo()
    {
        auto& f = make(true);
        const auto artist = runTask(f.client().getArtistInfo("ar2"));
        QVERIFY(artist);
        QCOMPARE(artist->name, QString("Artist 2"));
        QCOMPARE(artist->similarArtists->size(), size_t(2));
        // The artist and the similar artists come from separate requests. When the second gives no
        // usable reply, the whole result is empty, not an artist without its similar ones.
        f.fake.answerNext("GET", "/Artists/ar2/Similar", FakeReply::json("{}", 204));
        QVERIFY(!runTask(f.client().getArtistInfo("ar2")));
    }

    void embyFolders()
    {
        auto& f = make(true);
        const auto page = runTask(f.client().getFolderItems(1, std::nullopt, 10));
        QCOMPARE(last().query("ParentId"), QString("lib-music"));
        // Entries are either a folder or a song. Flattening them to labels checks kind, id and the
        // mixed order in one comparison.
        QStringList order;
        for (const FolderEntry& entry : page.items)
            order << (std::holds_alternative<Folder>(entry) ? "folder " + std::get<Folder>(entry).id
                                                            : "song " + std::get<Song>(entry).id);
        QCOMPARE(order, QStringList({"folder f1", "song s1", "song s2", "folder f2"}));
        // Four entries come back within a limit of 10, yet the total is 5: it is the server's
        // count, not the number of entries converted.
        QCOMPARE(page.total, std::optional<qint64>(5));
    }

    void searchCollectsEveryPage_data() { kinds_data(); }
    void searchCollectsEveryPage()
    {
        QFETCH(bool, emby);
        auto& f = make(emby, 1200);
        // The longer time limit leaves room for several large replies.
        const SearchResult result = runTask(f.client().serverSearch("Song"), 30000);
        QCOMPARE(result.songs.size(), 1200);
        QCOMPARE(result.songs.last().id, QString("s1200"));
        QCOMPARE(result.albums.size(), 4);
        QCOMPARE(result.artists.size(), 3);
        int songPages = 0;
        // Search also looks for albums and artists, so only requests for audio items are counted.
        for (const auto& request : f.fake.http().requests("/Users/u1/Items"))
            songPages += request.query("IncludeItemTypes") == "Audio";
        // Three requests for 1200 songs mean that a page has to hold at least 400.
        QCOMPARE(songPages, 3);
    }

    void malformedReplyFails()
    {
        auto& f = make(false);
        // A reply without an Items list is an error, not an empty page, so a broken answer cannot
        // pass for an empty library.
        f.fake.answerNext("GET", "/Artists", FakeReply::json(R"({"TotalRecordCount":1})"));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(f.client().getArtists()));
        // one item that is not an object is left out; the page still reads
        f.fake.answerNext("GET", "/Artists", FakeReply::json(R"({"Items":[1]})"));
        QCOMPARE(runTask(f.client().getArtists()).items.size(), 0);
    }
};

// The test class lives in a .cpp file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestMediaBrowserLibrary)
#include "tst_media_browser_library.moc"
