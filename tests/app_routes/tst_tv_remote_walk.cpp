// Every page of the TV layout that a remote reaches, reached with the remote's keys alone
// (arrows, select, Back) in the program's own window, over a library synced from a real
// Subsonic server: from the shell's tabs into each page, its rows taking the focus and showing
// it, and Back to the place the trip started from. The TV layout runs in a process of its own
// (this binary again); the server runs here.
#include "layout_runner.h"
#include "walk_program.h"

#include "app/router/app_router.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "player/player_service.h"
#include "player/sleep_timer.h"
#include "walk_library.h"
#include "journey/journey_steps.h"
#include "support/run_task.h"
#include "support/tv_remote.h"

#include <QDir>
#include <QtTest>

#include <functional>

using namespace velorin;
using namespace velorin::test;

class TvRemoteWalk : public QObject {
    Q_OBJECT

public:
    // One trip: the keys from the shell to a page, what the page shows, and the way back.
    struct Trip {
        const char* name;
        std::function<void(TvRemoteWalk&)> go;
    };

private:
    WalkProgram m_program;
    std::unique_ptr<TvRemote> m_remote;

    TvRemote& remote() { return *m_remote; }
    WindowDriver& d() { return m_program.driver(); }

    QString failure(const QString& what) const { return m_remote->failure(what); }

    // The focus is on a control (a stop of the focus chain) of the page the route stack shows,
    // where a user sees it.
    bool focusOnControlOfPage() const
    {
        const QQuickItem* page = m_program.currentPage();
        const QQuickItem* item = m_program.window()->activeFocusItem();
        if (!page || !item || item == page || !item->activeFocusOnTab() || !WindowDriver::inSight(item))
            return false;
        for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
            if (at == page)
                return true;
        return false;
    }

    // Select on the focused control opens `page`; the focus is on one of its controls, the page
    // shows `texts` and passes `check`, Down (when `rowsMove`) moves the focus to another
    // control, and Back returns to the control that opened it.
    void openAndReturn(const QString& page, bool rowsMove, const QStringList& texts = {},
                       const std::function<void(TvRemoteWalk&)>& check = {})
    {
        const QString from = remote().focused();
        const QString under = TvRemote::page();
        QVERIFY2(!from.isEmpty(), qPrintable(failure(QStringLiteral("nothing to select"))));
        remote().press(Qt::Key_Return);
        QVERIFY2(TvRemote::waitPage(page), qPrintable(failure(from + QStringLiteral(" did not open ") + page)));
        QVERIFY2(waitUntil([&] { return focusOnControlOfPage(); }, 20000),
                 qPrintable(failure(page + QStringLiteral(" gave the focus to none of its controls"))));
        if (!texts.isEmpty())
            QVERIFY2(m_program.waitForTexts(texts, m_program.currentPage()),
                     qPrintable(failure(page + QStringLiteral(" does not show ") + texts.join(QStringLiteral(", ")))));
        if (check)
            JOURNEY_STEP(check(*this));
        if (rowsMove) {
            const QString at = remote().focused();
            remote().press(Qt::Key_Down);
            QVERIFY2(waitUntil([&] { return remote().focused() != at && focusOnControlOfPage(); }, 10000),
                     qPrintable(failure(QStringLiteral("Down on %1 of %2 moved nowhere").arg(at, page))));
        }
        backTo(under, from);
    }

    // Back leaves the page for `page`, with the focus on `control` again.
    void backTo(const QString& page, const QString& control)
    {
        const QString left = TvRemote::page();
        remote().press(Qt::Key_Back);
        QVERIFY2(TvRemote::waitPage(page, 10000), qPrintable(failure(QStringLiteral("Back did not leave ") + left)));
        QVERIFY2(remote().waitFocus(control, 10000), qPrintable(failure(QStringLiteral("Back did not return to ") + control)));
    }

    // The tab `index`, entered from its bar with Down.
    void enterTab(int index)
    {
        m_program.home();
        QVERIFY2(remote().toTab(index), qPrintable(failure(QStringLiteral("the tab bar did not reach tab %1").arg(index))));
        remote().press(Qt::Key_Down);
    }

    // The Libraries tab's pane `index`, chosen in its menu and entered with Right; the focus
    // lands on `first`.
    void enterPane(int index, const QString& first)
    {
        JOURNEY_STEP(enterTab(2));
        // the tab gives the focus back where it was: in a pane, Left returns to the menu
        auto inMenu = [&] { return remote().focused().startsWith(QLatin1String("tvMenuItem_")); };
        QVERIFY2(waitUntil([&] { return inMenu() || remote().focusInside(QStringLiteral("tvLibrariesTab")); }),
                 qPrintable(failure(QStringLiteral("the Libraries tab took no focus"))));
        for (int i = 0; i < 3 && !inMenu(); ++i)
            remote().press(Qt::Key_Left);
        QVERIFY2(waitUntil(inMenu), qPrintable(failure(QStringLiteral("Left did not return to the Libraries menu"))));
        // the entry chosen with select shows its pane, Right enters it
        const QString entry = QStringLiteral("tvMenuItem_%1").arg(index);
        const bool down = remote().focused() < entry;
        QVERIFY2(remote().pressUntilFocus(down ? Qt::Key_Down : Qt::Key_Up, entry, 6), qPrintable(failure(entry + " took no focus")));
        remote().press(Qt::Key_Return);
        remote().press(Qt::Key_Right);
        QVERIFY2(remote().waitFocus(first, 30000), qPrintable(failure(QStringLiteral("pane %1 did not focus %2").arg(index).arg(first))));
    }

    // A settings entry of the Settings tab, reached with Down.
    void settingsEntry(const QString& tile)
    {
        JOURNEY_STEP(enterTab(4));
        // the tab gives the focus back to the row that had it: from there up or down to the entry
        QVERIFY2(waitUntil([&] { return remote().focusInside(QStringLiteral("tvSettingsPage")); }),
                 qPrintable(failure(QStringLiteral("the settings took no focus"))));
        if (!remote().pressUntilFocus(Qt::Key_Down, tile))
            QVERIFY2(remote().pressUntilFocus(Qt::Key_Up, tile), qPrintable(failure(tile + " is not reached with Up and Down")));
    }

    // A page the settings page `tile` opens, from its entry `entry`.
    void settingsPageOfPage(const QString& tile, const QString& page, const QString& entry, const QString& inner)
    {
        JOURNEY_STEP(settingsEntry(tile));
        remote().press(Qt::Key_Return);
        QVERIFY2(TvRemote::waitPage(page), qPrintable(failure(tile + QStringLiteral(" did not open ") + page)));
        QVERIFY2(waitUntil([&] { return focusOnControlOfPage(); }), qPrintable(failure(page + " took no focus")));
        QVERIFY2(remote().pressUntilFocus(Qt::Key_Down, entry, 10), qPrintable(failure(entry + " is not reached with Down")));
        JOURNEY_STEP(openAndReturn(inner, true));
        backTo(QStringLiteral("TvShell"), tile);
    }

    // The press of `key` moved the focus inside the open panel to a control that shows it.
    void stepInPanel(Qt::Key key)
    {
        const QString from = remote().focused();
        remote().press(key);
        QVERIFY2(waitUntil([&] { return remote().focused() != from; }, 5000),
                 qPrintable(failure(QStringLiteral("%1 from %2 moved nowhere").arg(QString::fromLatin1(QTest::toString(key)), from))));
        QVERIFY2(remote().focusInside(QStringLiteral("popupSlot")), qPrintable(failure(QStringLiteral("the focus left the panel"))));
        QVERIFY2(remote().focusRingShown(), qPrintable(failure(remote().focused() + QStringLiteral(" shows no focus"))));
    }
    // The song menu of the focused song row, opened with the remote's menu key.
    void openSongMenu()
    {
        remote().press(Qt::Key_Menu);
        QVERIFY2(waitUntil([&] { return PopupLayer::instance().isOpen() && remote().focusInside(QStringLiteral("songDetailPanel")); }, 10000),
                 qPrintable(failure(QStringLiteral("the menu key opened no song menu"))));
        QVERIFY2(remote().focusRingShown(), qPrintable(failure(QStringLiteral("the menu's first action shows no focus"))));
    }
    // The action of the song menu just opened, looked for along each row of actions from the
    // first one down.
    void toMenuAction(const QString& action)
    {
        // (the menu moves the focus as the key goes down: a press that moves nothing is at an end)
        auto along = [this, &action](Qt::Key key) {
            for (int i = 0; i < 6 && remote().focused() != action; ++i) {
                const QString before = remote().focused();
                remote().press(key);
                if (remote().focused() == before)
                    return;
            }
        };
        for (int row = 0; row < 3 && remote().focused() != action; ++row) {
            along(Qt::Key_Left);
            along(Qt::Key_Right);
            if (remote().focused() != action)
                remote().press(Qt::Key_Down);
        }
        QVERIFY2(remote().focused() == action && remote().focusRingShown(), qPrintable(failure(action + QStringLiteral(" not reached"))));
    }

    static const QList<Trip>& trips();

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(true, &error), qPrintable(error));
        m_program.problems().take();
        m_remote = std::make_unique<TvRemote>(m_program.driver());
        // a song in the queue, for the Playing tab
        QVERIFY2(m_program.playAndPause(m_program.rows().album(QStringLiteral("One")), QStringLiteral("Morning Tide"), &error),
                 qPrintable(error));
    }

    void trip_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < trips().size(); ++i)
            QTest::newRow(trips()[i].name) << i;
    }

    void trip()
    {
        QFETCH(int, index);
        m_program.problems().take();
        trips()[index].go(*this);
        if (QTest::currentTestFailed()) {
            // the window as the failed trip left it
            const QString folder = QDir(qEnvironmentVariable("VELORIN_BUILD_DIR", QDir::tempPath())).filePath(QStringLiteral("tv-remote-walk"));
            QDir().mkpath(folder);
            d().grab().save(QDir(folder).filePath(QStringLiteral("failed-%1.png").arg(index)), "PNG");
            return;
        }
        const QStringList problems = m_program.problems().take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems on the way:\n") + problems.join(u'\n')));
    }
};

const QList<TvRemoteWalk::Trip>& TvRemoteWalk::trips()
{
    using W = TvRemoteWalk;
    auto settings = [](const char* tile, const char* page) {
        return [tile, page](W& w) {
            w.settingsEntry(QString::fromLatin1(tile));
            if (!QTest::currentTestFailed())
                w.openAndReturn(QString::fromLatin1(page), true);
        };
    };
    static const QList<Trip> list{
        {"libraries: an album of the albums pane",
         [](W& w) {
             w.enterPane(2, QStringLiteral("tvAlbumCard_0"));
             if (!QTest::currentTestFailed())
                 w.openAndReturn(QStringLiteral("TvSongListPage"), true);
         }},
        {"libraries: an artist of the artists pane, its songs",
         [](W& w) {
             JOURNEY_STEP(w.enterPane(3, QStringLiteral("tvArtistCard_0")));
             const QString card = w.remote().focused();
             w.remote().press(Qt::Key_Return);
             QVERIFY2(TvRemote::waitPage(QStringLiteral("TvArtistInfoPage")), qPrintable(w.failure("no artist page")));
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistTab_0")), qPrintable(w.failure("the artist page took no focus")));
             // the songs tab: Right along the tab buttons, Down into its rows
             w.remote().press(Qt::Key_Right);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistTab_1")), qPrintable(w.failure("Right did not reach the songs tab")));
             w.remote().press(Qt::Key_Down);
             QVERIFY2(waitUntil([&] { return w.remote().focusInside(QStringLiteral("tvArtistSongsTab")); }),
                      qPrintable(w.failure("Down did not enter the artist's songs")));
             w.backTo(QStringLiteral("TvShell"), card);
         }},
        {"libraries: a folder of the folders pane",
         [](W& w) {
             w.enterPane(4, QStringLiteral("tvFolderRow_0"));
             if (!QTest::currentTestFailed())
                 w.openAndReturn(QStringLiteral("TvSongListPage"), false);
         }},
        // (a Subsonic server names no artists or albums of a genre: its page shows the songs)
        {"libraries: a genre, its songs",
         [](W& w) {
             JOURNEY_STEP(w.enterPane(5, QStringLiteral("genreTileTap_0")));
             int rock = -1;
             for (int i = 0; i < 3; ++i)
                 if (textOf(w.d().find(QStringLiteral("genreTitle_%1").arg(i), true)) == QLatin1String("Rock"))
                     rock = i;
             QVERIFY2(rock >= 0, "the genres pane shows no Rock");
             for (int i = 0; i < rock; ++i)
                 w.remote().press(Qt::Key_Right);
             const QString tile = QStringLiteral("genreTileTap_%1").arg(rock);
             QVERIFY2(w.remote().waitFocus(tile), qPrintable(w.failure("Right did not reach Rock")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(TvRemote::waitPage(QStringLiteral("TvGenreDetailPage")), qPrintable(w.failure("no genre page")));
             QVERIFY2(w.m_program.waitForTexts({QStringLiteral("Third Light")}, w.m_program.currentPage()),
                      qPrintable(w.failure("the genre's songs did not show")));
             QVERIFY2(waitUntil([&] { return w.remote().focusInside(QStringLiteral("tvGenreSongs")) && w.focusOnControlOfPage(); }),
                      qPrintable(w.failure("the genre's songs took no focus")));
             QVERIFY2(w.remote().pressUntilFocus(Qt::Key_Down, QStringLiteral("tvSongRow_1"), 4),
                      qPrintable(w.failure("Down did not walk the genre's songs")));
             w.backTo(QStringLiteral("TvShell"), tile);
         }},
        {"libraries: the library of the library list",
         [](W& w) {
             w.enterPane(0, QStringLiteral("tvLibraryRow_0"));
             if (!QTest::currentTestFailed())
                 w.openAndReturn(QStringLiteral("LibraryDetailPage"), true);
         }},
        {"settings: online music quality", settings("onlineQualityTile", "AudioQualitySettingsPage")},
        {"settings: download when launched", settings("autoDownloadTile", "AutoDownloadSettingsPage")},
        {"settings: long audio", settings("longAudioTile", "LongAudioSettingsPage")},
        {"settings: personalization", settings("personalizationTile", "PersonalizationSettingsPage")},
        {"settings: theme", settings("themeTile", "ThemeSettingsPage")},
        {"settings: custom API", settings("customApiTile", "CustomApiSettingsPage")},
        {"settings: storage management", settings("storageTile", "StorageSettingsPage")},
        {"settings: help", settings("helpTile", "HelpPage")},
        {"settings: about", settings("aboutTile", "AboutPage")},
        {"settings: theme: lyrics style",
         [](W& w) {
             w.settingsPageOfPage(QStringLiteral("themeTile"), QStringLiteral("ThemeSettingsPage"), QStringLiteral("lyricsStyleTile"),
                                  QStringLiteral("LyricStyleSettingsPage"));
         }},
        // a song's menu, walked with the arrows: each control the focus reaches shows it; "Add"
        // opens its sheet with the focus on a row; the timer chosen from here is confirmed
        {"libraries: a song's menu, its sheet and its timer",
         [](W& w) {
             JOURNEY_STEP(w.enterPane(1, QStringLiteral("tvSongRow_0")));
             JOURNEY_STEP(w.openSongMenu());
             // on its first action, once the song it opened by its id has come (the row's song
             // does not play: "Play Next" can be chosen)
             QVERIFY2(w.remote().waitFocus(QStringLiteral("songMenuPlayNext"), 10000), qPrintable(w.failure("the menu does not start on its first action")));
             // up to the header, along it to the first star and back
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Up));
             const QString header = w.remote().focused();
             QVERIFY2(header.startsWith(QLatin1String("songMenuStar_")) || header == QLatin1String("songMenuFavourite"),
                      qPrintable(w.failure("Up did not reach the header")));
             if (header != QLatin1String("songMenuStar_0"))
                 QVERIFY2(w.remote().pressUntilFocus(Qt::Key_Left, QStringLiteral("songMenuStar_0"), 6), qPrintable(w.failure("Left did not reach the first star")));
             QVERIFY2(w.remote().focusRingShown(), qPrintable(w.failure("the first star shows no focus")));
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Right));
             QCOMPARE(w.remote().focused(), QStringLiteral("songMenuStar_1"));
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Down));
             JOURNEY_STEP(w.toMenuAction(QStringLiteral("songMenuAdd")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("addToPlaylistRow_0"), 10000), qPrintable(w.failure("the sheet's first row took no focus")));
             QVERIFY2(w.remote().focusRingShown(), qPrintable(w.failure("the sheet's first row shows no focus")));
             QVERIFY2(w.m_program.waitForTexts({QString::fromUtf8(WalkLibrary::kPlaylist)}), qPrintable(w.failure("the sheet shows no playlist")));
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Down));
             QCOMPARE(w.remote().focused(), QStringLiteral("addToPlaylistRow_1"));
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Up));
             JOURNEY_STEP(w.stepInPanel(Qt::Key_Up));
             QCOMPARE(w.remote().focused(), QStringLiteral("createPlaylistButton"));
             w.remote().press(Qt::Key_Back);
             QVERIFY2(waitUntil([] { return !PopupLayer::instance().isVisible(); }, 10000), "Back left the sheet open");
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvSongRow_0"), 10000), qPrintable(w.failure("the keys did not come back to the row")));

             JOURNEY_STEP(w.openSongMenu());
             JOURNEY_STEP(w.toMenuAction(QStringLiteral("songMenuTimer")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("sleepPreset60"), 10000), qPrintable(w.failure("the timer's 1 hr took no focus")));
             SleepTimer& timer = PlayerService::instance().sleepTimer();
             auto cancel = qScopeGuard([&timer] { timer.cancel(); });
             w.remote().press(Qt::Key_Return);
             QVERIFY2(waitUntil([&] { return timer.running() && !PopupLayer::instance().isVisible(); }, 10000),
                      qPrintable(w.failure("select on 1 hr started no timer")));
             NotificationList* toasts = ToastCenter::instance().notifications();
             QVERIFY(toasts->rowCount() > 0);
             QCOMPARE(toasts->data(toasts->index(toasts->rowCount() - 1), NotificationList::MessageRole).toString(),
                      QStringLiteral("Will stop playing after 1 hr"));
         }},
        // the artist page built again when the user comes back to it (the page area keeps only
        // the top pages built) has the focus on the album tile the user left it from
        {"libraries: back onto an artist page built again, at its album",
         [](W& w) {
             JOURNEY_STEP(w.enterPane(3, QStringLiteral("tvArtistCard_0")));
             const QString card = w.remote().focused();
             w.remote().press(Qt::Key_Return);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistTab_0")), qPrintable(w.failure("the artist page took no focus")));
             QVERIFY2(waitUntil([&] { return w.d().find(QStringLiteral("tvArtistAlbum_1"), true) != nullptr; }, 20000),
                      "the artist has no second album");
             w.remote().press(Qt::Key_Down);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistAlbum_0")), qPrintable(w.failure("Down did not enter the albums")));
             w.remote().press(Qt::Key_Right);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistAlbum_1")), qPrintable(w.failure("Right did not reach the second album")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(TvRemote::waitPage(QStringLiteral("TvSongListPage")), qPrintable(w.failure("the album did not open")));
             // on through a song's menu to its artist and another album: more pages than the page
             // area keeps built
             QVERIFY2(w.remote().pressUntilFocus(Qt::Key_Down, QStringLiteral("tvSongRow_0"), 6), qPrintable(w.failure("no song row")));
             JOURNEY_STEP(w.openSongMenu());
             JOURNEY_STEP(w.toMenuAction(QStringLiteral("songMenuArtist")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(waitUntil([&] { return w.m_program.router().depth() == 4; }, 20000), qPrintable(w.failure("the song's artist did not open")));
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistTab_0")), qPrintable(w.failure("the second artist page took no focus")));
             w.remote().press(Qt::Key_Down);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistAlbum_0")), qPrintable(w.failure("Down did not enter the albums")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(waitUntil([&] { return w.m_program.router().depth() == 5 && TvRemote::page() == QLatin1String("TvSongListPage"); }, 20000),
                      qPrintable(w.failure("the second album did not open")));
             for (const char* page : {"TvArtistInfoPage", "TvSongListPage"}) {
                 w.remote().press(Qt::Key_Back);
                 QVERIFY2(TvRemote::waitPage(QString::fromLatin1(page), 10000), qPrintable(w.failure(QStringLiteral("Back did not return"))));
             }
             w.remote().press(Qt::Key_Back);
             QVERIFY2(waitUntil([&] { return w.m_program.router().depth() == 2; }, 10000), qPrintable(w.failure("Back did not reach the first artist")));
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvArtistAlbum_1"), 10000),
                      qPrintable(w.failure("back on the first artist, the focus is not on the album left")));
             QVERIFY(w.m_program.window()->activeFocusItem()->property("focused").toBool());
             w.backTo(QStringLiteral("TvShell"), card);
         }},
        // a choice keeps the focus on its row, and the arrows go on from there
        {"settings: online music quality, a choice",
         [](W& w) {
             JOURNEY_STEP(w.settingsEntry(QStringLiteral("onlineQualityTile")));
             w.remote().press(Qt::Key_Return);
             QVERIFY2(TvRemote::waitPage(QStringLiteral("AudioQualitySettingsPage")), qPrintable(w.failure("no quality page")));
             QVERIFY2(w.remote().pressUntilFocus(Qt::Key_Down, QStringLiteral("qualityTile_1"), 6), qPrintable(w.failure("qualityTile_1 not reached")));
             QPointer<QQuickItem> chosen = w.m_program.window()->activeFocusItem();
             w.remote().press(Qt::Key_Return);
             QVERIFY2(waitUntil([&] { return chosen && chosen->property("value").toString() == QStringLiteral("\u2713"); }, 5000),
                      qPrintable(w.failure("the choice was not taken")));
             QVERIFY2(w.remote().focused() == QLatin1String("qualityTile_1") && chosen->property("tvFocus").toBool(),
                      qPrintable(w.failure("the chosen row lost the focus")));
             w.remote().press(Qt::Key_Down);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("qualityTile_2"), 5000), qPrintable(w.failure("Down did not go on from the choice")));
             w.remote().press(Qt::Key_Up);
             QVERIFY2(w.remote().waitFocus(QStringLiteral("qualityTile_1"), 5000), qPrintable(w.failure("Up did not go back")));
             w.backTo(QStringLiteral("TvShell"), QStringLiteral("onlineQualityTile"));
         }},
        {"playing: the song's details from the card's title, without actions",
         [](W& w) {
             JOURNEY_STEP(w.enterTab(0));
             QVERIFY2(w.remote().waitFocus(QStringLiteral("tvPlayPauseButton")), qPrintable(w.failure("Down did not reach the controls")));
             QVERIFY2(w.remote().pressUntilFocus(Qt::Key_Up, QStringLiteral("tvSongCardTitle"), 10),
                      qPrintable(w.failure("Up did not reach the card's title")));
             JOURNEY_STEP(w.openAndReturn(QStringLiteral("SongInfoPage"), true, {QStringLiteral("Morning Tide")}, [](W& w) {
                 // a remote reaches no command bar: the TV page offers no actions
                 for (const char* action : {"songInfoRefresh", "songInfoLink"})
                     QVERIFY2(!w.d().find(QString::fromLatin1(action), true), action);
             }));
         }},
    };
    return list;
}

int main(int argc, char** argv)
{
    LayoutRuns runs;
    runs.runs = {QStringLiteral("tv")};
    return runLayouts(argc, argv, runs, [](const QString&) { return std::make_unique<TvRemoteWalk>(); });
}

#include "tst_tv_remote_walk.moc"
