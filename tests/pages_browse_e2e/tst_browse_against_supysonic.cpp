// The artist and genre pages in the program's own window, over a library synced from a real
// supysonic, driven from the sidebar as a user would: Artists, an artist, one of its albums and a
// song that plays; Genres, a genre and its songs.
#include "app_startup_e2e/supysonic_session.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "pages/lists/song_list_source.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

namespace {

// The page name on top of the router. Each navigation below is checked against it before the new
// page's items are looked up.
QString topPage()
{
    return AppRouter::instance().top().page;
}

} // namespace

class TestBrowseAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void sidebarToArtistsAndGenres()
    {
        // The server is declared before the fixture and the session, so it is destroyed after them
        // and outlives the session that talks to it.
        test::SupysonicServer supysonic;
        QList<test::SupysonicServer::Track> tracks = test::sampleTracks();
        // Two songs of one genre and one of another let the genre page be checked by number: Rock
        // must list exactly one song, the third track.
        tracks[0].genre = QStringLiteral("Jazz");
        tracks[1].genre = QStringLiteral("Jazz");
        tracks[2].genre = QStringLiteral("Rock");
        // The first track's year is the one expected later as the subtitle of the album "One".
        tracks[0].year = 2001;
        tracks[2].year = 1999;
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        PlayerService& service = PlayerService::instance();

        test::QmlTestView view(QSize(1100, 700));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));

        // sidebar -> Artists
        view.click(view.get(QStringLiteral("sidebarEntry_3")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("ArtistsPage"); }, 5000));
        // Row 1 being shown means that both artists are listed, so the loop below can fetch rows 0
        // and 1 directly.
        QVERIFY2(test::waitUntil([&] { return view.find(QStringLiteral("artistRow_1"), true) != nullptr; }, 20000),
                 qPrintable(fixture.log.dump()));
        QQuickItem* ann = nullptr;
        // The order of the artists is not assumed. The names are searched in the whole window, and
        // the ancestor check tells which row a name belongs to.
        for (QQuickItem* row : {view.get(QStringLiteral("artistRow_0")), view.get(QStringLiteral("artistRow_1"))})
            for (QQuickItem* name : view.findAll(QStringLiteral("artistName"), true))
                if (row->isAncestorOf(name) && name->property("text") == QLatin1String("Ann"))
                    ann = row;
        QVERIFY(ann);

        // -> the artist
        view.click(ann);
        QVERIFY2(test::waitUntil([] { return topPage() == QLatin1String("ArtistInfoPage"); }, 10000), qPrintable(fixture.log.dump()));
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("artistAlbum_0"), true) != nullptr; }, 20000));
        // supysonic has no artist information: the page stands without a biography
        QVERIFY(test::waitUntil([&] {
            // The counts may arrive after the page and its albums, so they are polled. Checking
            // for a biography only after that keeps the check from passing merely because the page
            // is still filling.
            return view.get(QStringLiteral("artistCounts"))->property("text") == QLatin1String("1 Album | 2 Songs");
        }, 20000));
        QVERIFY(!view.find(QStringLiteral("artistBiography"), true));
        QCOMPARE(view.get(QStringLiteral("artistAlbum_0"))->property("title").toString(), QStringLiteral("One"));
        QCOMPARE(view.get(QStringLiteral("artistAlbum_0"))->property("subtitle").toString(), QStringLiteral("2001"));

        // -> the album -> a song plays
        view.click(view.get(QStringLiteral("artistAlbum_0")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("SongsRoutePage"); }, 10000));
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("songRow_1"), true) != nullptr; }, 20000));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        QVERIFY(rows);
        // The key is read before the click and later compared with the id of the playing item.
        // Using the second row shows that playback starts at the clicked song and not just at the
        // head of the list.
        const QString key = rows->data(rows->index(1), SongListSource::RowKeyRole).toString();
        // the artist page's song tab below has rows of the same names
        view.click(view.find(QStringLiteral("songRow_1"), true));
        // The cast gives null for another kind of controller, and the next check then stops the
        // test before it is used.
        auto* controller = dynamic_cast<PlayQueueController*>(service.queueController());
        QVERIFY(controller);
        // There may be no current item until playback has been set up, so the pointer is tested
        // before its id.
        QVERIFY2(test::waitUntil([&] { return controller->currentItem() && controller->currentItem()->id == key; }, 10000),
                 qPrintable(fixture.log.dump()));
        // The queue's id shows that it was built from the album and not from the artist page
        // underneath.
        QVERIFY(controller->queue()->id.startsWith(QStringLiteral("album=")));

        // sidebar -> Genres -> a genre -> its songs
        view.click(view.get(QStringLiteral("sidebarEntry_5")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("GenresPage"); }, 5000));
        // Tile 1 being shown means that both genres, Jazz and Rock, are in, so both indices can be
        // read without waiting.
        QVERIFY2(test::waitUntil([&] { return view.find(QStringLiteral("genreTile_1"), true) != nullptr; }, 20000),
                 qPrintable(fixture.log.dump()));
        QQuickItem* rock = nullptr;
        // A title and its tile share an index, so the title's text finds the tile whatever the
        // order of the genres.
        for (int i = 0; i < 2; ++i)
            if (view.get(QStringLiteral("genreTitle_%1").arg(i))->property("text") == QLatin1String("Rock"))
                rock = view.get(QStringLiteral("genreTile_%1").arg(i));
        QVERIFY(rock);
        view.click(rock);
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("GenreDetailPage"); }, 5000));
        QVERIFY2(test::waitUntil([&] { return view.find(QStringLiteral("songRow_0"), true) != nullptr; }, 20000),
                 qPrintable(fixture.log.dump()));
        // Row 0 has been awaited, so a missing row 1 means a list of one song and not a list still
        // loading. The count below confirms it in the source itself, apart from what is drawn.
        QVERIFY(!view.find(QStringLiteral("songRow_1"), true));
        auto* genreRows = view.get(QStringLiteral("genreSongList"))->property("rows").value<SongListSource*>();
        QVERIFY(genreRows);
        QCOMPARE(genreRows->count(), 1);
        QCOMPARE(genreRows->data(genreRows->index(0), SongListSource::TitleRole).toString(), QStringLiteral("Third"));
        // the Subsonic API lists no albums by genre: the page shows the songs without that section
        QVERIFY(!view.find(QStringLiteral("genreAlbums"), true));
    }
};

QTEST_MAIN(TestBrowseAgainstSupysonic)
#include "tst_browse_against_supysonic.moc"
