// Multi-select and playlist editing on the songs page against a real supysonic: three songs
// chosen with Ctrl and Shift clicks go to a playlist through the selection bar's "Add" sheet,
// and one of them leaves it through the row menu's "Remove"; the server's playlist follows.
#include "app_startup/startup_fixture.h"

#include "app_startup_e2e/supysonic_session.h"
#include "integration_supysonic/supysonic_server.h"
#include "pages/lists/song_list_controller.h"
#include "pages/lists/song_list_source.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/server_playlists.h"

#include <QtTest>

using namespace velorin;

namespace {

// Takes the modifiers ahead of the button, the reverse of click(), so that the left clicks below
// can leave the button out and only the right click names it.
void clickWith(test::QmlTestView& view, const QQuickItem* item, Qt::KeyboardModifiers modifiers,
               Qt::MouseButton button = Qt::LeftButton)
{
    view.click(item, button, modifiers);
}

} // namespace

class TestListMenusAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void selectedSongsGoToAPlaylistAndOneLeavesIt()
    {
        // Destroyed in reverse order of declaration: the session goes first, then the fixture, and
        // the server they use last. Keep that order when adding locals here.
        test::SupysonicServer supysonic;
        const QList<test::SupysonicServer::Track> tracks = test::sampleTracks();
        QVERIFY2(supysonic.start(tracks, "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QVERIFY(server);
        // It has to start without songs: further down its content is compared with exactly the
        // three chosen ids.
        const std::optional<QString> playlistId = session.makePlaylist(QStringLiteral("Road"));
        QVERIFY(playlistId);

        // the selection bar shows where the player bar would be
        QStringList chosen;
        {
        // This view lives only inside the block, so the first page is gone before the second is
        // built. Item and controller pointers taken from it must not leave the block; the ids in
        // chosen are copies and do.
        test::QmlTestView view(QSize(1000, 700));
        // The page ends where the bar begins: of the 700 pixels in height, the bar's slot takes
        // the lower 64 and leaves 636 for the songs.
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { id: songs; anchors { left: parent.left; right: parent.right; top: parent.top; bottom: bar.top } "
            "pageInfo: ({type: 'all_music', pageTitle: 'All Songs'}) }\n"
            "Loader { id: bar; objectName: 'barSlot'; anchors { left: parent.left; right: parent.right; bottom: parent.bottom } "
            "height: 64; sourceComponent: SelectionBarSlot.bar }"))));
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("songRow_2"), true) != nullptr; }, 10000));
        auto* rows = view.get(QStringLiteral("songsRoutePage"))->property("rows").value<SongListSource*>();
        // The ids are kept in row order, because the playlist is later compared with them as an
        // ordered list.
        for (int row : {0, 1, 2})
            chosen << rows->data(rows->index(row), SongListSource::ItemIdRole).toString();

        // The Ctrl click selects row 0 and gives the Shift click its starting point. Shift on row
        // 2 then takes in row 1, which is never clicked, hence {0, 1, 2}.
        clickWith(view, view.get(QStringLiteral("songRow_0")), Qt::ControlModifier);
        clickWith(view, view.get(QStringLiteral("songRow_2")), Qt::ShiftModifier);
        auto* list = view.get(QStringLiteral("songsRoutePage"))->property("listController").value<SongListController*>();
        QVERIFY(list && list->selectMode());
        QCOMPARE(list->selectedIndices(), (QList<int>{0, 1, 2}));
        QQuickItem* add = nullptr;
        QVERIFY(test::waitUntil([&] { return (add = view.find(QStringLiteral("selectionAction_add"), true)) != nullptr; }, 5000));
        view.click(add);
        QQuickItem* road = nullptr;
        // Every playlist name in the sheet has the same object name, so the row is picked by its
        // text. road stays null, and the wait goes on, until "Road" is listed.
        QVERIFY(test::waitUntil([&] {
            for (QQuickItem* name : view.findAll(QStringLiteral("addToPlaylistName"), true))
                if (name->property("text").toString() == QLatin1String("Road"))
                    road = name;
            return road != nullptr;
        }, 10000));
        view.click(road);
        // The click returns before the server has the songs, so the server is polled for the count
        // first; only then are the ids and their order compared.
        QVERIFY2(test::waitUntil([&] { return test::playlistSongIds(server, *playlistId).size() == 3; }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        QCOMPARE(test::playlistSongIds(server, *playlistId), chosen);
        QVERIFY(!list->selectMode());
        }

        // the playlist's own page: the row menu's "Remove", confirmed
        test::QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral(
            "SongsRoutePage { anchors.fill: parent; pageInfo: ({type: 'song_list', pageTitle: 'Road', id: '%1'}) }")
                                                               .arg(*playlistId))));
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("songRow_2"), true) != nullptr; }, 10000));
        // The middle song is the one removed, so the expected rest, chosen[0] and chosen[2], shows
        // both that the right song went and that the order held.
        clickWith(view, view.get(QStringLiteral("songRow_1")), Qt::NoModifier, Qt::RightButton);
        QQuickItem* remove = nullptr;
        QVERIFY(test::waitUntil([&] { return (remove = view.find(QStringLiteral("songMenuRemove"), true)) != nullptr; }, 10000));
        view.click(remove);
        QQuickItem* confirm = nullptr;
        QVERIFY(test::waitUntil([&] { return (confirm = view.find(QStringLiteral("confirmButton"), true)) != nullptr; }, 10000));
        const QString question = view.get(QStringLiteral("confirmDialogMessage"))->property("text").toString();
        // The words between the two fixed parts are left unchecked, so the test doesn't depend on
        // how the song is named there.
        QVERIFY2(question.startsWith(QStringLiteral("Are you sure you want to remove ")) && question.endsWith(QStringLiteral(" from the playlist?")),
                 qPrintable(question));
        view.click(confirm);
        QVERIFY2(test::waitUntil([&] { return test::playlistSongIds(server, *playlistId).size() == 2; }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        QCOMPARE(test::playlistSongIds(server, *playlistId), (QStringList{chosen[0], chosen[2]}));
        // the page reads the stored playlist again
        QVERIFY(test::waitUntil([&] {
            // Looked up afresh on each poll, with null allowed for, so the wait also holds if the
            // page or its rows are replaced while reloading.
            auto* page = view.find(QStringLiteral("songsRoutePage"));
            auto* shown = page ? page->property("rows").value<SongListSource*>() : nullptr;
            return shown && shown->count() == 2;
        }, 10000));
    }
};

QTEST_MAIN(TestListMenusAgainstSupysonic)
#include "tst_list_menus_against_supysonic.moc"
