// Playlists in the program's own window against a real supysonic, as a user drives them: one
// renamed from its page shows the new name in its header, in its title bar once the header has
// scrolled away, in the delete question and as the export's file name; an m3u file that mixes
// "#EXTINF" entries, bare paths, a URL and a path of no song imports from its page song by song
// and says what it skipped; one created from a song's menu takes its name from the keys typed
// while music plays, and shows in the sidebar at once; one made elsewhere shows after
// "Synchronize playlists data".
#include "app_startup/startup_fixture.h"

#include "app/router/app_router.h"
#include "app/shell/shell_context.h"
#include "base/network_state.h"
#include "app_startup_e2e/supysonic_session.h"
#include "components/popup/popup_layer_controller.h"
#include "integration_supysonic/supysonic_server.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "player/to_queue_item.h"
#include "server/data/song_data.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "support/file_dialog_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/server_playlists.h"
#include "support/shown_messages.h"
#include "support/sidebar_playlist.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

namespace {

// Nine songs of one album, and another album's song of the first one's title. Long enough to
// keep playing while the test types.
QList<test::SupysonicServer::Track> tenTracks()
{
    QList<test::SupysonicServer::Track> tracks;
    for (int i = 1; i <= 9; ++i)
        tracks.append({QStringLiteral("A/One/%1.mp3").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Song %1").arg(i),
                       QStringLiteral("Ann"), QStringLiteral("One"), i});
    tracks.append({QStringLiteral("B/Two/01.mp3"), QStringLiteral("Song 1"), QStringLiteral("Bo"), QStringLiteral("Two"), 1});
    for (auto& track : tracks)
        track.seconds = 60;
    return tracks;
}

const SongRow* songOf(const QList<SongRow>& rows, const QString& title, const QString& album)
{
    for (const SongRow& row : rows)
        if (row.title == title && row.album == album)
            return &row;
    return nullptr;
}

// The ten tracks on a real supysonic, signed in to and copied.
struct SignedIn {
    test::SupysonicServer supysonic;
    test::StartupFixture fixture;
    test::SupysonicSession session;

    bool start(QString* error)
    {
        if (!supysonic.start(tenTracks(), "ann", "secret pass")) {
            *error = supysonic.error();
            return false;
        }
        if (!session.start(supysonic, fixture, error)) {
            *error += QLatin1Char('\n') + fixture.log.dump();
            return false;
        }
        return true;
    }
};

QString topPage()
{
    return AppRouter::instance().top().page;
}

} // namespace

class TestPlaylistsAgainstSupysonic : public QObject {
    Q_OBJECT

    std::unique_ptr<test::QmlTestView> m_view;

    test::QmlTestView& view() { return *m_view; }
    QStringList sidebarTexts() { return test::QmlTestView::visibleTexts(view().getShown(QStringLiteral("sidebarList"))); }
    QStringList sidebarEntryTitles()
    {
        QStringList titles;
        for (const QVariant& entry : ShellContext::instance().sidebar().entries())
            titles << entry.toMap().value(QStringLiteral("title")).toString();
        return titles;
    }
    QQuickItem* sidebarPlaylist(const QString& name) { return test::sidebarPlaylist(view(), name); }
    // A "More" menu entry of the song-list page.
    bool chooseListMenu(const QString& key)
    {
        return view().clickWhenShown(QStringLiteral("listMenuButton")) && view().clickWhenShown(QStringLiteral("listMenuItem_") + key);
    }
    // Types into the text dialog the program shows, in place of what it holds, and confirms.
    bool answerTextDialog(const QString& text)
    {
        QQuickItem* field = nullptr;
        if (!test::waitUntil([&] { return (field = view().find(QStringLiteral("textInputField"), true)) && field->hasActiveFocus(); }, 10000))
            return false;
        view().pressKey(Qt::Key_A, Qt::ControlModifier);
        view().typeText(text);
        view().pressKey(Qt::Key_Return);
        return test::waitUntil([&] { return !view().find(QStringLiteral("textInputDialog"), true); }, 10000);
    }

private slots:
    void renameCreateAndSynchronize()
    {
        SignedIn signedIn;
        QString error;
        QVERIFY2(signedIn.start(&error), qPrintable(error));
        test::StartupFixture& fixture = signedIn.fixture;
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QVERIFY(server);
        QStringList all;
        // the library as the sync stored it
        const QList<SongRow> library = test::runTask(songs(server, 0, SongsOptions{})).items;
        for (const SongRow& song : library)
            all << song.id;
        QCOMPARE(all.size(), 10);
        const std::optional<QString> roadId = signedIn.session.makePlaylist(QStringLiteral("Road"), all);
        QVERIFY(roadId);

        m_view = std::make_unique<test::QmlTestView>(QSize(1000, 600));
        QVERIFY(view().load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));
        QVERIFY2(test::waitUntil([&] { return sidebarPlaylist(QStringLiteral("Road")) != nullptr; }, 20000),
                 qPrintable(sidebarTexts().join(u'|')));

        // ---- the playlist's page: "Rename" from its menu ----
        view().pointAndClick(sidebarPlaylist(QStringLiteral("Road")));
        QVERIFY(test::waitUntil([] { return topPage() == QLatin1String("SongsRoutePage"); }, 10000));
        QVERIFY(test::waitUntil([&] {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            const auto* rows = page ? page->property("rows").value<QAbstractItemModel*>() : nullptr;
            return rows && rows->rowCount() == 10 && view().find(QStringLiteral("songRow_0"), true);
        }, 20000));
        QCOMPARE(view().getShown(QStringLiteral("listTitle"))->property("text").toString(), QStringLiteral("Road"));
        QVERIFY(chooseListMenu(QStringLiteral("rename")));
        QVERIFY(answerTextDialog(QStringLiteral("Night Drive")));
        QVERIFY2(test::waitUntil([&] { return view().shownText(QStringLiteral("listTitle")) == QLatin1String("Night Drive"); }, 20000),
                 qPrintable(fixture.log.dump().right(2000)));
        QCOMPARE(test::playlistIdNamed(server, QStringLiteral("Night Drive")), roadId);
        QVERIFY(test::waitUntil([&] { return sidebarTexts().contains(QStringLiteral("Night Drive")); }, 10000));
        QVERIFY(!sidebarTexts().contains(QStringLiteral("Road")));

        // the title bar, once the header has scrolled away
        QCOMPARE(view().getShown(QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("Playlist"));
        QQuickItem* list = view().getShown(QStringLiteral("songList"));
        const QPointF over = test::QmlTestView::sceneRect(list).center();
        for (int notch = 0; notch < 10 && view().shownText(QStringLiteral("pageTitle")) != QLatin1String("Night Drive"); ++notch) {
            QWheelEvent wheel(over, view().view().mapToGlobal(over.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view().view(), &wheel);
            view().waitForFrame();
        }
        QCOMPARE(view().shownText(QStringLiteral("pageTitle")), QStringLiteral("Night Drive"));

        // the delete question names it; cancelled, it stays
        QVERIFY(chooseListMenu(QStringLiteral("delete")));
        QVERIFY(test::waitUntil([&] { return view().find(QStringLiteral("confirmDialogMessage"), true); }, 10000));
        QCOMPARE(view().shownText(QStringLiteral("confirmDialogMessage")),
                 QStringLiteral("Are you sure you want to delete the playlist Night Drive?"));
        QVERIFY(view().clickWhenShown(QStringLiteral("cancelButton")));
        QVERIFY(test::waitUntil([&] { return !view().find(QStringLiteral("confirmDialog"), true); }, 10000));

        // the export proposes a file of that name (the user cancels)
        QString proposed;
        {
            test::FileDialogAnswer cancel([&](QFileDialog& dialog) {
                proposed = dialog.selectedFiles().value(0);
                return QString();
            });
            QVERIFY(chooseListMenu(QStringLiteral("exportPlaylist")));
            QVERIFY(test::waitUntil([&] { return cancel.answered(); }, 20000));
        }
        QVERIFY2(proposed.endsWith(QStringLiteral("/Night Drive.m3u8")), qPrintable(proposed));

        // ---- "Import Playlist" from its menu: each entry of a mixed file on its own ----
        const SongRow* two = songOf(library, QStringLiteral("Song 2"), QStringLiteral("One"));
        const SongRow* otherOne = songOf(library, QStringLiteral("Song 1"), QStringLiteral("Two"));
        const SongRow* three = songOf(library, QStringLiteral("Song 3"), QStringLiteral("One"));
        const SongRow* four = songOf(library, QStringLiteral("Song 4"), QStringLiteral("One"));
        QVERIFY(two && otherOne && three && four && otherOne->path && three->path && four->path);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mixed.m3u"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // by title and artist; by path among two of the title; two bare paths; a stream; a path of no song
            out.write(QStringLiteral("#EXTM3U\n#EXTINF:60,Ann - Song 2\n/elsewhere/Song 2.mp3\n#EXTINF:60,Song 1\n%1\n%2\n%3\n"
                                     "http://radio.test/live.mp3\n/not/in/the/library.mp3\n")
                          .arg(*otherOne->path, *three->path, *four->path)
                          .toUtf8());
        }
        {
            const test::ShownMessages shown;
            test::FileDialogAnswer pick([&](QFileDialog&) { return file; });
            QVERIFY(chooseListMenu(QStringLiteral("importPlaylist")));
            QVERIFY2(test::waitUntil([&] { return shown.texts.size() >= 2; }, 30000), qPrintable(shown.texts.join(u'|')));
            QCOMPARE(shown.texts, (QStringList{QStringLiteral("Import Success"),
                                               QStringLiteral("2 of 6 songs were not found in the library and were skipped")}));
        }
        QCOMPARE(test::playlistSongIds(server, *roadId), all + (QStringList{two->id, otherOne->id, three->id, four->id}));
        QVERIFY(test::waitUntil([&] {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            const auto* rows = page ? page->property("rows").value<QAbstractItemModel*>() : nullptr;
            return rows && rows->rowCount() == 14;
        }, 20000));

        // ---- a song's menu: "Add" to a new playlist ----
        view().pointAndClick(view().getShown(QStringLiteral("sidebarEntry_1")));
        QVERIFY(test::waitUntil([&] {
            const QQuickItem* page = view().find(QStringLiteral("songsRoutePage"), true);
            return page && page->property("pageInfo").toMap().value(QStringLiteral("type")) == QLatin1String("all_music")
                && view().find(QStringLiteral("songRow_0"), true);
        }, 20000));
        // while music plays
        PlayerService& player = PlayerService::instance();
        auto* queue = qobject_cast<PlayQueueController*>(player.queueController());
        QVERIFY(queue);
        QList<QueueItem> items;
        for (const SongRow& song : library)
            items << toQueueItem(song);
        test::runTask(queue->playPlayQueue(PlayQueue(items, 0, QStringLiteral("pages"), PlayMode::all, {})));
        QVERIFY2(test::waitUntil([&] { return player.activePlayer() && player.activePlayer()->isPlaying(); }, 30000),
                 qPrintable(fixture.log.dump().right(2000)));
        view().click(view().getShown(QStringLiteral("songRow_0")), Qt::RightButton);
        QVERIFY(view().clickWhenShown(QStringLiteral("songMenuAdd")));
        QVERIFY(view().clickWhenShown(QStringLiteral("createPlaylistButton")));
        // the name field has the keys, also once the closing sheet is gone
        QQuickItem* field = nullptr;
        QVERIFY(test::waitUntil([&] { return (field = view().find(QStringLiteral("textInputField"), true)) && field->hasActiveFocus(); }, 10000));
        QVERIFY(test::waitUntil([] { return !PopupLayer::instance().isVisible(); }, 10000));
        QVERIFY(field->hasActiveFocus());
        view().typeText(QStringLiteral("Road Trip"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Road Trip"));
        QTest::qWait(300);
        QVERIFY(player.activePlayer()->isPlaying());
        view().pressKey(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return !view().find(QStringLiteral("textInputDialog"), true); }, 10000));
        // in the sidebar at once, without a sync of its own
        QVERIFY2(test::waitUntil([&] { return sidebarTexts().contains(QStringLiteral("Road Trip")); }, 20000),
                 qPrintable(sidebarTexts().join(u'|') + QLatin1Char('\n') + fixture.log.dump().right(2000)));
        QVERIFY(player.activePlayer()->isPlaying());
        // the keys are back with the window: Space is its play and pause again
        view().pressKey(Qt::Key_Space);
        QVERIFY(test::waitUntil([&] { return !player.activePlayer()->isPlaying(); }, 10000));
        const std::optional<QString> freshId = test::playlistIdNamed(server, QStringLiteral("Road Trip"));
        QVERIFY(freshId);
        QCOMPARE(test::playlistSongIds(server, *freshId).size(), 1);

        // ---- made elsewhere: "Synchronize playlists data" brings it ----
        QVERIFY(test::runTask(server->createPlaylist(QStringLiteral("Elsewhere"))));
        QTest::qWait(200);
        QVERIFY(!sidebarTexts().contains(QStringLiteral("Elsewhere")));
        QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuButton")));
        QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuItem_sync")));
        QVERIFY2(test::waitUntil([&] { return sidebarTexts().contains(QStringLiteral("Elsewhere")); }, 30000),
                 qPrintable(sidebarTexts().join(u'|') + QLatin1Char('\n') + fixture.log.dump().right(2000)));
        // the others stay (below the window's edge now: the sidebar scrolls to them)
        QVERIFY(sidebarEntryTitles().contains(QStringLiteral("Road Trip")));
        QVERIFY(sidebarEntryTitles().contains(QStringLiteral("Night Drive")));
        m_view.reset();
    }

    // The sidebar's "Create Playlist" asks for a name, makes the playlist on the server and
    // shows it in the sidebar. With offline mode switched on in the settings, creating from the
    // sidebar and renaming from a playlist's page are refused with the offline words, and
    // nothing reaches the server.
    void createFromTheSidebarAndRefuseOffline()
    {
        SignedIn signedIn;
        QString error;
        QVERIFY2(signedIn.start(&error), qPrintable(error));
        test::StartupFixture& fixture = signedIn.fixture;
        const std::shared_ptr<MusicService> server = musicServiceManager().currentMusicServer();
        QVERIFY(server);
        m_view = std::make_unique<test::QmlTestView>(QSize(1000, 600));
        QVERIFY(view().load(test::QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));

        // ---- online: a name typed into the dialog ----
        QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuButton")));
        QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuItem_create")));
        QVERIFY(test::waitUntil([&] { return view().find(QStringLiteral("textInputDialog"), true); }, 10000));
        QCOMPARE(test::QmlTestView::visibleTexts(view().getShown(QStringLiteral("textInputDialog"))).value(0),
                 QStringLiteral("Create Playlist"));
        {
            const test::ShownMessages shown;
            QVERIFY(answerTextDialog(QStringLiteral("Morning Run")));
            QVERIFY2(test::waitUntil([&] { return sidebarPlaylist(QStringLiteral("Morning Run")) != nullptr; }, 20000),
                     qPrintable(sidebarTexts().join(u'|') + QLatin1Char('\n') + fixture.log.dump().right(2000)));
            QCOMPARE(shown.texts, QStringList{QStringLiteral("Operation successful")});
        }
        const std::optional<QString> made = test::playlistIdNamed(server, QStringLiteral("Morning Run"));
        QVERIFY(made);
        // its page opens from the sidebar, empty
        view().pointAndClick(sidebarPlaylist(QStringLiteral("Morning Run")));
        QVERIFY(test::waitUntil([&] { return view().shownText(QStringLiteral("listTitle")) == QLatin1String("Morning Run"); }, 20000));

        // ---- offline mode from the settings ----
        view().pointAndClick(view().getShown(QStringLiteral("settingsButton")));
        QQuickItem* offline = nullptr;
        QVERIFY(test::waitUntil([&] { return (offline = view().find(QStringLiteral("offlineModeTileSwitch"), true)); }, 10000));
        view().pointAndClick(offline);
        QVERIFY(test::waitUntil([] { return NetworkState::instance().offlineMode(); }, 10000));
        AppRouter::instance().pop();
        QVERIFY(test::waitUntil([&] { return view().shownText(QStringLiteral("listTitle")) == QLatin1String("Morning Run"); }, 10000));

        const QString refused = QStringLiteral("Currently in offline mode, operation not allowed");
        {
            const test::ShownMessages shown;
            QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuButton")));
            QVERIFY(view().clickWhenShown(QStringLiteral("playlistMenuItem_create")));
            QVERIFY2(test::waitUntil([&] { return shown.texts.contains(refused); }, 10000), qPrintable(shown.texts.join(u'|')));
            test::processEvents(300);
            QVERIFY(!view().find(QStringLiteral("textInputDialog"), true));
            QVERIFY(chooseListMenu(QStringLiteral("rename")));
            QVERIFY2(test::waitUntil([&] { return shown.texts.count(refused) == 2; }, 10000), qPrintable(shown.texts.join(u'|')));
            test::processEvents(300);
            QVERIFY(!view().find(QStringLiteral("textInputDialog"), true));
            QCOMPARE(shown.texts, (QStringList{refused, refused}));
        }
        QCOMPARE(view().shownText(QStringLiteral("listTitle")), QStringLiteral("Morning Run"));
        QCOMPARE(test::playlistIdNamed(server, QStringLiteral("Morning Run")), made);
        NetworkState::instance().setOfflineMode(false);
        m_view.reset();
    }
};

QTEST_MAIN(TestPlaylistsAgainstSupysonic)
#include "tst_playlists_against_supysonic.moc"
