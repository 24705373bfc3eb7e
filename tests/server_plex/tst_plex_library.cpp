/*
 * Checks how the Plex client reads songs, albums, artists, genres, folders and search results from
 * a fake media server. A test connects a fresh fixture, awaits a client call through runTask, and
 * compares the exact query sent and the parsed result. Song, album and artist listings look up the
 * music section first and keep it for later calls, while genres and folders use just what is
 * already stored, so tests of those two call getSections beforehand. Where a special reply shape
 * is needed, a queued reply answers one request in place of the fake's own data.
 */
#include "plex_fixture.h"

#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

using Query = QList<QPair<QString, QString>>;

// The full query of a single song request; an album request sends the same list with two more
// flags behind it. Comparisons are by list, so the order here is part of the expectation.
const Query kItemFlags{{"includeConcerts", "1"},      {"includeExtras", "1"},        {"includeOnDeck", "1"},
                       {"includePopularLeaves", "1"}, {"includePreferences", "1"},   {"includeChapters", "1"},
                       {"includeStations", "1"},      {"includeMarkers", "1"},       {"includeExternalMedia", "1"},
                       {"asyncAugmentMetadata", "1"}, {"includeRelated", "1"},       {"checkFiles", "1"}};

// The fixed front part of a song listing query, in sending order. Tests append their filters after
// it, because the client puts filters behind the paging parameters. The start is an item offset,
// not a page number.
Query songListQuery(const QString& sort, const QString& start, const QString& size)
{
    return {{"type", "10"}, {"sort", sort}, {"includeCollections", "1"}, {"includeExternalMedia", "1"},
            {"X-Plex-Container-Start", start}, {"X-Plex-Container-Size", size}};
}

} // namespace

// Needed for the SongQuery data column. Query has no such line because Qt already knows lists and
// pairs of strings as meta types.
Q_DECLARE_METATYPE(SongQuery)

class TestPlexLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<PlexFixture> m_fixture;

    // Tests that must alter the fake before the client connects use m_fixture directly instead.
    PlexFixture& connected()
    {
        m_fixture->connect();
        return *m_fixture;
    }

private slots:
    // A new fixture for each test and data row also means a client with no stored music section,
    // so the first listing has to look it up.
    void init() { m_fixture = std::make_unique<PlexFixture>(); }
    void cleanup() { verifyAndDrop(m_fixture); }

    void songsLookUpSectionsFirstThenSendTheExactQuery()
    {
        auto& f = connected();
        SongQuery query;
        query.pageSize = 20;
        const PagedResult<Song> page = runTask(f.client().getSongs(query));
        const QList<RecordedRequest> sent = f.media.http().requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].path, QString("/library/sections"));
        QCOMPARE(sent[1].path, QString("/library/sections/1/all"));
        // With no sort chosen, songs come newest first. Page 1 of 20 starts at offset 0.
        QCOMPARE(sent[1].queryItems, songListQuery("addedAt:desc", "0", "20"));
        QCOMPARE(page.items.size(), 20);
        // The total counts the whole library of 40 songs, not the 20 on this page.
        QCOMPARE(page.total, std::optional<qint64>(40));
        QCOMPARE(page.page, qint64(1));
        QCOMPARE(page.pageSize, qint64(20));
        QCOMPARE(page.items[0].id, QString("1"));
        QCOMPARE(page.items[0].sectionId, QString("1"));
        QCOMPARE(page.items[0].serverId, QString("S1"));
        QVERIFY(page.items[4].starred);

        // The second call reuses the stored section, so the count of section lookups stays at 1.
        // The path filter matches exactly; otherwise the two listings under /library/sections/1
        // would be counted as well.
        runTask(f.client().getSongs(query));
        QCOMPARE(f.media.http().requests("/library/sections").size(), 1);
    }

    // Rows pair a song query with the complete parameter list it must produce. Only the request is
    // compared, so it does not matter that a page may lie beyond the 40 songs.
    void songQueries_data()
    {
        QTest::addColumn<SongQuery>("query");
        QTest::addColumn<Query>("expected");
        SongQuery paged;
        paged.pageSize = 50;
        // The offset is (3 - 1) * 50 = 100.
        paged.page = 3;
        QTest::newRow("page 3 of 50") << paged << songListQuery("addedAt:desc", "100", "50");
        SongQuery favourite;
        favourite.pageSize = 10;
        favourite.favourite = true;
        // Favourite and rating both map to userRating. The favourite wins, so a single userRating
        // of 10 is sent and the 4 is dropped.
        favourite.rating = 4;
        QTest::newRow("a favourite is rated 10, once") << favourite << songListQuery("addedAt:desc", "0", "10") + Query{{"userRating", "10"}};
        SongQuery rated;
        rated.pageSize = 10;
        rated.rating = 4;
        // An explicit false adds no filter, which lets the rating through. It is sent as "4.0",
        // not "4".
        rated.favourite = false;
        QTest::newRow("a whole rating keeps its fraction") << rated << songListQuery("addedAt:desc", "0", "10") + Query{{"userRating", "4.0"}};
        SongQuery filtered;
        filtered.pageSize = 10;
        // The flag means descending: false gives titleSort:asc and true gives addedAt:desc. Chosen
        // sorts replace the default and are joined by commas in the given order.
        filtered.sortOptions = {SortOption{Sort::title, false}, SortOption{Sort::recentAdd, true}};
        filtered.searchText = "Song 1";
        // The filters are set here in a different order from the one sent, which is artist, album,
        // rating, title.
        filtered.albumId = "1000001";
        filtered.artistId = "2000001";
        filtered.rating = 7.5;
        QTest::newRow("filters in order, several sorts")
            << filtered
            << songListQuery("titleSort:asc,addedAt:desc", "0", "10")
                   + Query{{"artist.id", "2000001"}, {"album.id", "1000001"}, {"userRating", "7.5"}, {"title", "Song 1"}};
    }
    void songQueries()
    {
        QFETCH(SongQuery, query);
        auto& f = connected();
        // A new client sends the section lookup before the listing, which is why the last request
        // is the one to compare.
        runTask(f.client().getSongs(query));
        QTEST(f.media.http().lastRequest().queryItems, "expected");
    }

    // A genre filter on songs or artists gives an empty page at once, without even a section
    // lookup. The two differ in what they report: songs fall back to page 1 and leave the total
    // unset, while artists keep the requested page 4.
    void genreOnSongsAndArtistsSendsNothing()
    {
        auto& f = connected();
        SongQuery songs;
        songs.pageSize = 30;
        songs.page = 4;
        songs.genre = "Rock";
        const PagedResult<Song> songPage = runTask(f.client().getSongs(songs));
        QVERIFY(songPage.items.isEmpty());
        QVERIFY(!songPage.total);
        QCOMPARE(songPage.page, qint64(1));
        QCOMPARE(songPage.pageSize, qint64(30));
        ArtistQuery artists;
        artists.page = 4;
        artists.genre = "Rock";
        const PagedResult<Artist> artistPage = runTask(f.client().getArtists(artists));
        QVERIFY(artistPage.items.isEmpty());
        QCOMPARE(artistPage.page, qint64(4));
        QCOMPARE(f.media.http().requestCount(), 0);
    }

    void albumsAndArtists()
    {
        auto& f = connected();
        AlbumQuery albums;
        // A size of 0 is sent as 1000, and the start is 0 although page 2 was asked for.
        albums.pageSize = 0;
        albums.page = 2;
        albums.genre = "101";
        albums.artistId = "2000001";
        const PagedResult<Album> albumPage = runTask(f.client().getAlbums(albums));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"type", "9"}, {"sort", "addedAt:desc"}, {"includeAdvanced", "1"}, {"includeCollections", "1"},
                        {"includeExternalMedia", "1"}, {"X-Plex-Container-Start", "0"}, {"X-Plex-Container-Size", "1000"},
                        {"artist.id", "2000001"}, {"genre", "101"}}));
        QCOMPARE(albumPage.items.size(), 4);
        // For an album, starred holds a point in time rather than a yes or no, so the comparison
        // is with an optional QDateTime.
        QCOMPARE(albumPage.items[3].starred, std::optional(QDateTime::fromSecsSinceEpoch(1700001000)));

        // Unlike songs and albums, artists are sent without a sort parameter when none is chosen.
        // The size of 20 is the query's default.
        ArtistQuery artists;
        artists.favourite = true;
        const PagedResult<Artist> artistPage = runTask(f.client().getArtists(artists));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"type", "8"}, {"includeAdvanced", "1"}, {"includeCollections", "1"}, {"includeExternalMedia", "1"},
                        {"X-Plex-Container-Start", "0"}, {"X-Plex-Container-Size", "20"}, {"userRating", "10"}}));
        QCOMPARE(artistPage.items.size(), 3);
        QCOMPARE(artistPage.items[0].name, QString("Artist 1"));
    }

    void withoutMusicSectionEverythingIsEmpty()
    {
        auto& f = *m_fixture;
        // Set before connecting, so the client finds no music section at any point in this test.
        f.media.hasMusicSection = false;
        f.connect();
        SongQuery songs;
        songs.pageSize = 10;
        songs.page = 3;
        const PagedResult<Song> songPage = runTask(f.client().getSongs(songs));
        QVERIFY(songPage.items.isEmpty());
        QCOMPARE(songPage.page, qint64(3));
        AlbumQuery albums;
        albums.page = 3;
        // Albums report page 1 whatever was asked here, while the song query above keeps its page
        // 3.
        QCOMPARE(runTask(f.client().getAlbums(albums)).page, qint64(1));
        QVERIFY(runTask(f.client().getArtists()).items.isEmpty());
        // Nothing could be stored, so each of the three listings repeats the lookup and then
        // stops: three requests, none of them for items.
        QCOMPARE(f.media.http().requestCount(), 3);
        QCOMPARE(f.media.http().requests("/library/sections").size(), 3);
        QVERIFY(runTask(f.client().getGenres()).isEmpty());
        // Folders without a stored section report a known total of 0 and keep the requested page.
        // Like genres, they do not trigger a lookup, so the request count stays at 3.
        const PagedResult<FolderEntry> folders = runTask(f.client().getFolderItems(2, std::nullopt, 10));
        QVERIFY(folders.items.isEmpty());
        QCOMPARE(folders.total, std::optional<qint64>(0));
        QCOMPARE(folders.page, qint64(2));
        QCOMPARE(f.media.http().requestCount(), 3);
    }

    void singleItemsCarryTheirFlags()
    {
        auto& f = connected();
        const std::optional<Song> song = runTask(f.client().getSong("10"));
        QCOMPARE(f.media.http().lastRequest().queryItems, kItemFlags);
        QVERIFY(song);
        // The source id joins the part key and the id of the song's lyric stream with a comma, the
        // form getLyrics takes apart again.
        QCOMPARE(song->mediaSourceId, std::optional<QString>(f.media.partKeyOf(10) + ",5000010"));
        const std::optional<Album> album = runTask(f.client().getAlbum("1000002"));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (kItemFlags + Query{{"asyncRefreshAnalysis", "1"}, {"asyncRefreshLocalMediaAgent", "1"}}));
        QCOMPARE(album->title, QString("Album 2"));
        // An unknown id gives an empty optional, not an exception.
        QVERIFY(!runTask(f.client().getSong("999999")));

        const PagedResult<Song> tracks = runTask(f.client().getAlbumSongs("1000002"));
        QCOMPARE(f.media.http().lastRequest().rawQuery, QByteArray("excludeAllLeaves=1"));
        QCOMPARE(tracks.items.size(), 10);
        QCOMPARE(tracks.total, std::optional<qint64>(10));
        // An album's songs are requested without paging, so the page size is reported as 0 while
        // the total is the 10 tracks received.
        QCOMPARE(tracks.pageSize, qint64(0));

        // Genres and folders read the stored section only.
        QVERIFY(runTask(f.client().getGenres()).isEmpty());
        // The single item calls above did not store a section, so genres were still empty. This
        // lookup fills it, and the genres then come from the stored section.
        runTask(f.client().getSections());
        const QList<Genre> genres = runTask(f.client().getGenres());
        QCOMPARE(genres.size(), 2);
        QCOMPARE(genres[0].title, QString("Rock"));
        // This id, not the title, is what an album query takes as its genre filter.
        QCOMPARE(genres[0].itemId, QString("101"));
    }

    void similarArtistsComeFromTheFirstArtistHub()
    {
        auto& f = connected();
        const std::optional<Artist> artist = runTask(f.client().getArtistInfo("2000003"));
        QVERIFY(artist && artist->similarArtists);
        QCOMPARE(artist->similarArtists->size(), size_t(2));
        QCOMPARE(artist->similarArtists->at(1).name, QString("Artist 2"));

        // The only related hub holds albums. The list must then stay unset instead of becoming an
        // empty list, so callers can tell the two apart.
        f.media.http().enqueue("GET", "/library/metadata/2000001", FakeReply::xml(
            R"(<MediaContainer size="1"><Directory ratingKey="2000001" type="artist" title="A"><Related><Hub type="album"><Directory ratingKey="1" type="album"/></Hub></Related></Directory></MediaContainer>)"));
        const std::optional<Artist> alone = runTask(f.client().getArtistInfo("2000001"));
        QVERIFY(alone);
        QVERIFY(!alone->similarArtists);
    }

    void foldersKeepFoldersAndTracks()
    {
        auto& f = connected();
        // Without this the client would have no section to ask for folders and would return an
        // empty page.
        runTask(f.client().getSections());
        // One entry of each kind: a folder, whose id 77 is taken from the parent parameter of its
        // key, a track, and an album that is left out. The result has 2 items while the total
        // stays at the server's 3.
        f.media.http().enqueue("GET", "/library/sections/1/folder", FakeReply::xml(
            R"(<MediaContainer size="3" totalSize="3"><Directory key="/library/sections/1/folder?parent=77" title="Jazz"/>)"
            R"(<Track ratingKey="5" type="track" title="T"><Media><Part key="/p/5"/></Media></Track>)"
            R"(<Directory ratingKey="1000001" type="album" title="Album"/></MediaContainer>)"));
        // Page 2 of 25 starts at offset 25, and the folder id is sent as the parent parameter.
        const PagedResult<FolderEntry> page = runTask(f.client().getFolderItems(2, QString("4000001"), 25));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"includeAdvanced", "1"}, {"includeCollections", "1"}, {"includeExternalMedia", "1"},
                        {"X-Plex-Container-Start", "25"}, {"X-Plex-Container-Size", "25"}, {"parent", "4000001"}}));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(std::get<Folder>(page.items[0]).id, QString("77"));
        QCOMPARE(std::get<Song>(page.items[1]).id, QString("5"));
        QCOMPARE(page.total, std::optional<qint64>(3));

        // The fake's own listing: the top folders, then the songs under one.
        const PagedResult<FolderEntry> top = runTask(f.client().getFolderItems(1, std::nullopt, 10));
        QCOMPARE(top.items.size(), 4);
        // std::get throws if the entry is not a folder, so this line also checks the kind. The id
        // is then fed back as the parent for the next listing.
        const QString parent = std::get<Folder>(top.items[1]).id;
        QCOMPARE(runTask(f.client().getFolderItems(1, parent, 100)).items.size(), 10);
    }

    void searchReadsHubsByType()
    {
        auto& f = connected();
        const SearchResult found = runTask(f.client().serverSearch("Song 1"));
        QCOMPARE(f.media.http().lastRequest().queryItems,
                 (Query{{"query", "Song 1"}, {"searchTypes", "artist,album,track"}, {"limit", "100"},
                        {"includeExternalMedia", "1"}, {"includeCollections", "1"}}));
        // The fake matches part of a title: "Song 1" itself and "Song 10" to "Song 19" make 11.
        QCOMPARE(found.songs.size(), 11);
        QVERIFY(found.albums.isEmpty());
        QVERIFY(found.artists.isEmpty());
        const SearchResult artists = runTask(f.client().serverSearch("Artist 2"));
        // A search for an artist must not leak into the other two lists, which are filled by hub
        // type.
        QVERIFY(artists.songs.isEmpty() && artists.albums.isEmpty());
        QCOMPARE(artists.artists.size(), 1);
    }

    void aBadTotalFailsTheCall()
    {
        auto& f = connected();
        // The checks below accept any std::exception. Looking up the section first keeps a failure
        // there from passing as the expected one.
        runTask(f.client().getSections());
        // An unreadable total is an error, not the same as an absent one. The second reply is a
        // web page where a MediaContainer is expected, and it must fail as well instead of giving
        // an empty page.
        f.media.http().enqueue("GET", "/library/sections/1/all", FakeReply::xml(R"(<MediaContainer totalSize="many"/>)"));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(f.client().getSongs(SongQuery{})));
        f.media.http().enqueue("GET", "/library/sections/1/all", FakeReply::html("<html><body>Plex</body>"));
        QVERIFY_THROWS_EXCEPTION(std::exception, runTask(f.client().getSongs(SongQuery{})));
    }
};

// runTask needs the application object this creates; no display is involved.
QTEST_GUILESS_MAIN(TestPlexLibrary)
#include "tst_plex_library.moc"
