// Multi-select and the artists list in the program's own window, over a library synced from a
// real supysonic, driven as a user drives them: the artists list marks the artist whose songs
// share a title and copies a name on a long press; songs chosen in an artist's Songs tab, on a
// genre's page and in a search result go to a playlist through the selection bar's "Add".
#include "app_startup_e2e/supysonic_session.h"

#include "app/router/app_router.h"
#include "app/theme/app_theme.h"
#include "app/shell/shell_context.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "pages_server_setup/page_shots.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/server_playlists.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QtTest>

using namespace velorin;

namespace {

QString topPage()
{
    return AppRouter::instance().top().page;
}

} // namespace

class TestMultiSelectAgainstSupysonic : public QObject {
    Q_OBJECT

    std::unique_ptr<test::QmlTestView> m_view;
    // Usable only from the point where the test creates m_view until it resets it; the helpers
    // below all go through it.
    test::QmlTestView& view() { return *m_view; }

    // A shown item of that name whose text (or title) is `text`; null while there is none.
    QQuickItem* shownWithText(const QString& name, const QString& text, const char* property = "text")
    {
        // Looks once and does not wait, so callers poll it through waitUntil. The comparison is on
        // the whole text: "Blue Moon" does not match "Blue Moon (Live)".
        for (QQuickItem* item : view().findAll(name, true))
            if (item->property(property).toString() == text)
                return item;
        return nullptr;
    }
    // The row (by objectName prefix and index) that holds a shown text.
    QQuickItem* rowHolding(const QString& prefix, const QString& text)
    {
        // Tries indices 0 to 19 and passes over those not shown, so a gap does not end the search,
        // but a row numbered 20 or higher is not found.
        for (int i = 0; i < 20; ++i)
            if (QQuickItem* row = view().find(prefix + QString::number(i), true))
                if (test::QmlTestView::visibleTexts(row).contains(text))
                    return row;
        return nullptr;
    }
    // The selection bar holds the four actions of these lists (no removal: none is a playlist);
    // its "Add" goes to the playlist "Road".
    // The window with the bar, for a person to look at when VELORIN_PAGE_SHOTS names a folder.
    bool addSelectionToRoad(const QString& picture)
    {
        // Each action is awaited by itself, as the bar may still be opening. The warning names the
        // missing one, because the caller's check reports only false.
        for (const char* key : {"download", "delete", "add", "unfavorite"})
            if (!test::waitUntil([&] { return view().find(QStringLiteral("selectionAction_") + QLatin1String(key), true); }, 10000)) {
                qWarning("no %s in the selection bar", key);
                return false;
            }
        if (!test::PageShots::folder().isEmpty()) {
            // Waits for a frame so that the bar is drawn before the picture is taken. The theme is
            // part of the name, so a light and a dark run keep separate files, such as
            // selection_genre_light_en.png and selection_genre_dark_en.png.
            view().waitForFrame();
            const QString theme = AppTheme::instance().dark() ? QStringLiteral("_dark") : QStringLiteral("_light");
            view().savePng(QDir(test::PageShots::folder()).filePath(picture + theme + QStringLiteral("_en.png")));
        }
        // Comes after the four actions were found, so the absence of "remove" cannot be due to a
        // bar that is not there yet.
        if (view().find(QStringLiteral("selectionAction_remove"), true))
            return false;
        view().pointAndClick(view().getShown(QStringLiteral("selectionAction_add")));
        QQuickItem* road = nullptr;
        // The condition also assigns, so the item that ended the wait is the one clicked below.
        if (!test::waitUntil([&] { return (road = shownWithText(QStringLiteral("addToPlaylistName"), QStringLiteral("Road"))); }, 10000))
            return false;
        view().pointAndClick(road);
        // True means that the playlist was clicked, not that the server has stored the songs;
        // callers poll the playlist for that.
        return true;
    }

private slots:
    void artistsGenreAndSearch()
    {
        test::SupysonicServer supysonic;
        // No two of Ann's titles are equal letter by letter, so the marker expected on her row
        // depends on "Blue Moon" and "Blue Moon (Live)" counting as the same title. Bo has a
        // single song and serves as the opposite case. "Blue Sky" gives no disc or genre and keeps
        // the defaults of Track.
        const QList<test::SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Blue Moon"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2001, false, 1, QStringLiteral("Jazz")},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Blue Moon (Live)"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2001, false, 1, QStringLiteral("Jazz")},
            {QStringLiteral("A/One/03.mp3"), QStringLiteral("Blue Sky"), QStringLiteral("Ann"), QStringLiteral("One"), 3, 2001},
            {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Red Sun"), QStringLiteral("Bo"), QStringLiteral("Two"), 1, 1999, false, 1, QStringLiteral("Rock")},
        };
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        // Used to read the playlist back through the service, so the results do not depend on what
        // the window shows.
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QVERIFY(server);
        // The playlist exists before the window is loaded, so "Add" has a "Road" to offer. The
        // value held is what identifies it in the later reads.
        const std::optional<QString> road = session.makePlaylist(QStringLiteral("Road"));
        QVERIFY(road);

        m_view = std::make_unique<test::QmlTestView>(QSize(1100, 700));
        QVERIFY(view().load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));

        // ---- the artists list: the duplicate marker and the long press ----
        view().pointAndClick(view().getShown(QStringLiteral("sidebarEntry_3")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("ArtistsPage"); }, 5000));
        QQuickItem* ann = nullptr;
        QQuickItem* bo = nullptr;
        // Both rows are looked up again on each try, so the wait ends with two pointers from the
        // same pass, whichever artist comes first.
        QVERIFY2(test::waitUntil([&] {
            ann = rowHolding(QStringLiteral("artistRow_"), QStringLiteral("Ann"));
            bo = rowHolding(QStringLiteral("artistRow_"), QStringLiteral("Bo"));
            return ann && bo;
        }, 20000), qPrintable(fixture.log.dump()));
        // Markers are searched in the whole window; the ancestor check ties one to the given row.
        auto markerIn = [&](QQuickItem* row) {
            for (QQuickItem* marker : view().findAll(QStringLiteral("artistDuplicateMarker"), true))
                if (row->isAncestorOf(marker))
                    return true;
            return false;
        };
        // shown once the row has read its details, a moment after it came into view
        QVERIFY2(test::waitUntil([&] { return markerIn(ann); }, 20000), qPrintable(fixture.log.dump().right(2000)));
        // The song count shows that Bo's details have been read. Only then does a missing marker
        // mean that he has no duplicates; an earlier look would pass for any row.
        QVERIFY(test::waitUntil([&] { return test::QmlTestView::visibleTexts(bo).contains(QStringLiteral("1 song")); }, 20000));
        QVERIFY(!markerIn(bo));

        // Emptied first, so that "Bo" found there can only come from the long press.
        QGuiApplication::clipboard()->clear();
        const QPoint held = test::QmlTestView::sceneRect(bo).center().toPoint();
        // The button goes down and stays down until the name is copied, which makes this a long
        // press without relying on a fixed delay. The release uses the same point.
        QTest::mousePress(&view().view(), Qt::LeftButton, Qt::NoModifier, held);
        QVERIFY(test::waitUntil([] { return QGuiApplication::clipboard()->text() == QLatin1String("Bo"); }, 10000));
        QTest::mouseRelease(&view().view(), Qt::LeftButton, Qt::NoModifier, held);
        // Gives a wrong navigation time to happen: the release after a long press must not also
        // count as a click that opens the artist.
        QTest::qWait(300);
        QCOMPARE(topPage(), QStringLiteral("ArtistsPage"));

        // ---- an artist's Songs tab ----
        view().pointAndClick(ann);
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("ArtistInfoPage"); }, 10000));
        QVERIFY(view().clickWhenShown(QStringLiteral("artistTab_1")));
        // Row 2 being shown means that all three of Ann's songs are listed before two are chosen.
        QVERIFY2(test::waitUntil([&] { return view().find(QStringLiteral("songRow_2"), true); }, 20000), qPrintable(fixture.log.dump().right(2000)));
        QVERIFY(view().clickWhenShown(QStringLiteral("selectButton")));
        view().pointAndClick(view().getShown(QStringLiteral("songRow_0")));
        view().pointAndClick(view().getShown(QStringLiteral("songRow_1")));
        QVERIFY(addSelectionToRoad(QStringLiteral("selection_artist_songs")));
        QVERIFY2(test::waitUntil([&] { return test::playlistSongTitles(server, *road).size() == 2; }, 20000), qPrintable(fixture.log.dump().right(2000)));
        // the third song of the artist is left for the search
        QString missing;
        // Which songs were in rows 0 and 1 is not assumed. With two of the three in the playlist,
        // exactly one is left: if "Blue Moon" and "Blue Sky" were added, missing is "Blue Moon
        // (Live)".
        for (const QString& title : {QStringLiteral("Blue Moon"), QStringLiteral("Blue Moon (Live)"), QStringLiteral("Blue Sky")})
            if (!test::playlistSongTitles(server, *road).contains(title))
                missing = title;
        QVERIFY(!missing.isEmpty());
        // select mode ended with the action
        QVERIFY(test::waitUntil([&] { return view().find(QStringLiteral("selectButton"), true); }, 5000));

        // ---- a genre's page: "Multi Select", then "Finished" ----
        view().pointAndClick(view().getShown(QStringLiteral("sidebarEntry_5")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("GenresPage"); }, 5000));
        QQuickItem* rock = nullptr;
        QVERIFY(test::waitUntil([&] {
            // Stops at the first match. If the title is shown before its tile, rock stays null and
            // the next poll tries again.
            for (int i = 0; i < 2 && !rock; ++i)
                if (QQuickItem* title = view().find(QStringLiteral("genreTitle_%1").arg(i), true); title && title->property("text") == QLatin1String("Rock"))
                    rock = view().find(QStringLiteral("genreTile_%1").arg(i), true);
            return rock != nullptr;
        }, 20000));
        view().pointAndClick(rock);
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("GenreDetailPage"); }, 5000));
        QQuickItem* multi = nullptr;
        QVERIFY(test::waitUntil([&] { return (multi = shownWithText(QStringLiteral("multiSelectButton"), QStringLiteral("Multi Select"))); }, 20000));
        view().pointAndClick(multi);
        // The same button switches the mode and its text tells the state. On failure the message
        // lists the texts on the page and what took the last press, which separates a lost click
        // from a wrong label.
        QVERIFY2(test::waitUntil([&] { return shownWithText(QStringLiteral("multiSelectButton"), QStringLiteral("Finished")); }, 5000),
                 qPrintable(test::QmlTestView::visibleTexts(view().getShown(QStringLiteral("genreDetailPage"))).join(u'|') + " / " + view().lastPressGrabber()));
        QVERIFY(view().find(QStringLiteral("selectAllButton"), true));
        // Rock has one song, so row 0 is "Red Sun".
        view().pointAndClick(view().getShown(QStringLiteral("songRow_0")));
        QVERIFY(addSelectionToRoad(QStringLiteral("selection_genre")));
        // Looks for the title and not a size, since the playlist already holds the two songs of
        // the artist.
        QVERIFY2(test::waitUntil([&] { return test::playlistSongTitles(server, *road).contains(QStringLiteral("Red Sun")); }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        // Nobody clicked "Finished": the action itself has to end the mode and bring the first
        // label back.
        QVERIFY(test::waitUntil([&] { return shownWithText(QStringLiteral("multiSelectButton"), QStringLiteral("Multi Select")); }, 5000));

        // ---- a search result ----
        view().pointAndClick(view().getShown(QStringLiteral("mainSearchBox")));
        view().typeText(QStringLiteral("Blue"));
        view().pressKey(Qt::Key_Return);
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("SearchResultPage"); }, 5000));
        // "Blue" is in three of the four titles. Waiting for exactly three tiles shows that "Red
        // Sun" is left out and that the missing song can be picked.
        QVERIFY2(test::waitUntil([&] { return view().findAll(QStringLiteral("searchSongTile"), true).size() == 3; }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        // Looked up anew, because multi still points to the button of the genre's page.
        QVERIFY(test::waitUntil([&] { return (multi = shownWithText(QStringLiteral("multiSelectButton"), QStringLiteral("Multi Select"))); }, 5000));
        view().pointAndClick(multi);
        QQuickItem* tile = nullptr;
        // The title must equal one of the tile's texts, so a search for "Blue Moon" does not stop
        // at the "(Live)" tile.
        for (QQuickItem* shown : view().findAll(QStringLiteral("searchSongTile"), true))
            if (test::QmlTestView::visibleTexts(shown).contains(missing))
                tile = shown;
        QVERIFY(tile);
        view().pointAndClick(tile);
        QVERIFY(addSelectionToRoad(QStringLiteral("selection_search")));
        QVERIFY2(test::waitUntil([&] { return test::playlistSongTitles(server, *road).contains(missing); }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        QStringList all = test::playlistSongTitles(server, *road);
        // The order in the playlist depends on which rows were chosen first, so the titles are
        // sorted. Comparing the whole list also rules out a song added twice, which would make
        // five entries.
        all.sort();
        QCOMPARE(all, (QStringList{"Blue Moon", "Blue Moon (Live)", "Blue Sky", "Red Sun"}));
        // The view is a member and would outlive this function; it is closed here while the
        // session, the fixture and the server it works with still exist.
        m_view.reset();
    }
};

QTEST_MAIN(TestMultiSelectAgainstSupysonic)
#include "tst_multi_select_against_supysonic.moc"
