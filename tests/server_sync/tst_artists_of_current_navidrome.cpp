// A Navidrome server as 0.58 answers credits songs and albums to several artists in their
// "participants", with the names joined for display beside them. After the program's own sign-in
// and sync, each artist's page, as the program builds it, lists every song and album credited to
// it: the header's counts (the server's), the Albums tab and the Songs tab agree.
#include "real_client_fixture.h"
#include "fakes/navidrome/fake_navidrome_server.h"
#include "model/app_localizations.h"
#include "pages/artists/artist_albums_model.h"
#include "pages/artists/artist_detail_controller.h"
#include "pages/lists/song_page_request.h"
#include "server/sync/library_sync.h"
#include "support/page_under_test.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The fake server is built with this name and password and the sign-in sends them, so both sides
// have to use the same pair.
const QString kUser = QStringLiteral("ann");
const QString kPassword = QStringLiteral("pw");

QJsonObject credit(const char* id, const char* name) { return {{"id", id}, {"name", name}}; }
const QJsonObject kBob = credit("ar-b", "Bob Beta");
const QJsonObject kCid = credit("ar-c", "Cid Gamma");

// The names of the credits as the server joins them for display.
QString names(const QJsonArray& credits)
{
    // Bob and Cid give "Bob Beta • Cid Gamma"; a single credit gives the bare name without a
    // separator.
    QStringList joined;
    for (const QJsonValue& c : credits)
        joined << c.toObject().value("name").toString();
    return joined.join(QStringLiteral(" • "));
}

// The flat artist fields hold the joined names but only the first credit's id. For "Feature" that
// is ar-b, so Cid Gamma's id appears in the participants alone, and his page can list the song
// only if those are read. Both credit lists must have at least one entry, because first() needs
// one.
QJsonObject song(const char* id, const char* title, const char* album, QJsonArray artists, QJsonArray albumArtists)
{
    return {{"id", id},
            {"title", title},
            {"album", QString::fromLatin1(album).toUpper()},
            {"albumId", album},
            {"artist", names(artists)},
            {"artistId", artists.first().toObject().value("id")},
            {"albumArtist", names(albumArtists)},
            {"albumArtistId", albumArtists.first().toObject().value("id")},
            {"participants", QJsonObject{{"artist", artists}, {"albumartist", albumArtists}}},
            {"trackNumber", 1},
            {"size", 4000000},
            {"suffix", "mp3"},
            {"duration", 200.5},
            {"bitRate", 320},
            {"path", QStringLiteral("%1/%2.mp3").arg(QLatin1String(album), QLatin1String(title))}};
}

// The artist role lists everyone heard on the album, the albumartist role those it is credited to.
// On al-1 Cid Gamma has only the first, yet the album is expected on his page.
QJsonObject album(const char* id, int songs, QJsonArray albumArtists, QJsonArray artists)
{
    return {{"id", id},
            {"name", QString::fromLatin1(id).toUpper()},
            {"albumArtist", names(albumArtists)},
            {"albumArtistId", albumArtists.first().toObject().value("id")},
            {"participants", QJsonObject{{"albumartist", albumArtists}, {"artist", artists}}},
            {"maxYear", 2024},
            {"songCount", songs},
            {"duration", 200.5 * songs}};
}

// Starts from the credit's id and name, so an artist's record and the participants always name the
// same person. The counts are given by hand and must fit the songs and albums that the test
// serves.
QJsonObject artist(const QJsonObject& who, int albums, int songs)
{
    QJsonObject record = who;
    record.insert("albumCount", albums);
    record.insert("songCount", songs);
    record.insert("size", 4000000 * songs);
    return record;
}

} // namespace

// Runs the whole way from a fake server through sign-in, sync and mirror to the artist page, once
// for each artist in the data table. Every run builds its own fixture and server, so no row
// depends on the one before it.
class TestArtistsOfCurrentNavidrome : public QObject {
    Q_OBJECT

private slots:
    // The expected header is English text such as "2 Albums | 3 Songs", so the language must not
    // come from the machine.
    void initTestCase() { setAppLocale(QLocale(QLocale::English)); }

    // Bob Beta's album holds a song featuring Cid Gamma; their duet album is credited to both,
    // under the joined name; Cid Gamma has an album of its own.
    void aSongOfTwoArtistsIsOnBothArtistsPages_data()
    {
        QTest::addColumn<QJsonObject>("who");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QStringList>("songs");
        // The expected ids and titles are written in sorted order, because the test sorts what it
        // finds before comparing.
        QTest::newRow("Bob Beta") << kBob << "2 Albums | 3 Songs" << QStringList{"al-1", "al-2"}
                                  << QStringList{"Feature", "Opening", "Together"};
        QTest::newRow("Cid Gamma") << kCid << "3 Albums | 3 Songs" << QStringList{"al-1", "al-2", "al-3"}
                                   << QStringList{"Feature", "Solo", "Together"};
    }
    void aSongOfTwoArtistsIsOnBothArtistsPages()
    {
        QFETCH(QJsonObject, who);
        QFETCH(QString, counts);
        QFETCH(QStringList, albums);
        QFETCH(QStringList, songs);
        // Declared first so that it is destroyed last, after the page and the view that work on
        // its database.
        FirstStartFixture fixture;
        FakeNavidromeServer server(kUser, kPassword);
        server.setModel(NavidromeModel::current);
        const QJsonArray songList{song("s1", "Opening", "al-1", {kBob}, {kBob}),
                                  song("s2", "Feature", "al-1", {kBob, kCid}, {kBob}),
                                  song("s3", "Together", "al-2", {kBob, kCid}, {kBob, kCid}),
                                  song("s4", "Solo", "al-3", {kCid}, {kCid})};
        // The scan count is the length of the song list, so the server's status and its song pages
        // tell the sync the same total.
        server.subsonic(QStringLiteral("getScanStatus"),
                        QJsonObject{{"scanStatus", QJsonObject{{"scanning", false}, {"count", songList.size()}, {"folderCount", 1}}}});
        server.list(QStringLiteral("api/song"), songList, songList.size());
        server.list(QStringLiteral("api/album"),
                    {album("al-1", 2, {kBob}, {kBob, kCid}), album("al-2", 1, {kBob, kCid}, {kBob, kCid}),
                     album("al-3", 1, {kCid}, {kCid})},
                    3);
        // The same record answers the artists list and the request for the single artist, so the
        // counts are equal whichever of them is read.
        const QJsonObject bob = artist(kBob, 2, 3);
        const QJsonObject cid = artist(kCid, 3, 3);
        server.list(QStringLiteral("api/artist"), {bob, cid}, 2);
        server.native("GET", QStringLiteral("api/artist/ar-b"), FakeReply::json(QJsonDocument(bob)));
        server.native("GET", QStringLiteral("api/artist/ar-c"), FakeReply::json(QJsonDocument(cid)));
        server.list(QStringLiteral("api/playlist"), QJsonArray{}, 0);
        // The biography must not be empty: the wait further down ends only once the page has one.
        server.subsonic(QStringLiteral("getArtistInfo"), {{"artistInfo", QJsonObject{{"biography", "Plays."}}}});

        QVERIFY(signInTo(MusicServerType::navidrome, server.baseUrl(), kUser, kPassword));
        runTask(syncLibrary(librarySyncService()), 60000);
        // Checks that all four songs reached the mirror, so a failed sync shows up here and not as
        // a wrong page.
        QCOMPARE(fixture.count("song"), qint64(songList.size()));

        // the page as its route opens it, from the artists list
        ArtistRow row;
        // Only the id and name are filled in; the counts in the header therefore cannot come from
        // this row.
        row.itemId = who.value("id").toString();
        row.name = who.value("name").toString();
        ArtistDetailController page;
        page.setArtist(row);
        // Created after the controller it shows, so it is destroyed before it.
        QmlTestView view({1000, 600});
        QVERIFY(loadPageOver(view, QStringLiteral("ArtistInfoPage"), &page));
        QVERIFY(waitUntil([&] { return !page.busy() && !page.albumsLoading() && !page.biography().isEmpty(); }, 20000));
        QCOMPARE(view.get(QStringLiteral("artistCounts"))->property("text").toString(), counts);
        // Waits for the last album's item, artistAlbum_1 for Bob Beta and artistAlbum_2 for Cid
        // Gamma.
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("artistAlbum_%1").arg(albums.size() - 1), true) != nullptr; }));
        // Pictures are saved only when the variable names a folder; a normal run skips the click
        // on the second tab and the pause after it.
        if (const QString shots = qEnvironmentVariable("VELORIN_PAGE_SHOTS"); !shots.isEmpty()) {
            view.waitForFrame();
            QVERIFY(view.savePng(QDir(shots).filePath(QStringLiteral("artist_%1_albums.png").arg(row.itemId))));
            view.click(view.get(QStringLiteral("artistTab_1")));
            QTest::qWait(1500);
            QVERIFY(view.savePng(QDir(shots).filePath(QStringLiteral("artist_%1_songs.png").arg(row.itemId))));
        }
        QStringList shownAlbums;
        for (const AlbumRow& a : static_cast<ArtistAlbumsModel*>(page.albums())->rows())
            shownAlbums << a.id;
        shownAlbums.sort();
        QCOMPARE(shownAlbums, albums);

        SongPageRequest request;
        // The request is made from the page's own description of its songs, so the check covers
        // the query behind the Songs tab without reading the drawn rows.
        request.pageInfo = PageInfo::fromMap(page.songsPageInfo());
        request.pageSize = 0;
        const std::optional<SongPage> tab = runTask(fetchSongListPage(request));
        QVERIFY(tab);
        QStringList shownSongs;
        for (const SongListItem& item : tab->result.items) {
            const SongRow* shown = std::get_if<SongRow>(&item);
            // Any other kind of list item fails the test here, and QVERIFY returns before the null
            // pointer is used.
            QVERIFY(shown);
            shownSongs << shown->title;
            // every artist by its own name, not the joined one
            if (shown->title == QLatin1String("Feature") || shown->title == QLatin1String("Together"))
                QCOMPARE(shown->artists, (QStringList{"Bob Beta", "Cid Gamma"}));
        }
        shownSongs.sort();
        QCOMPARE(shownSongs, songs);
        // (The page's covers are fetched with the sign-in's headers, which the fake notes on its
        // own; what the sync and the page asked counts here.)
        QStringList problems = server.problems();
        problems.removeIf([](const QString& problem) { return problem.startsWith(QLatin1String("GET /rest/getCoverArt")); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

// The class is declared in a .cpp file, so the moc output is included below it to supply the code
// Q_OBJECT needs.
QTEST_MAIN(TestArtistsOfCurrentNavidrome)
#include "tst_artists_of_current_navidrome.moc"
