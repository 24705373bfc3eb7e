// Every dialog, sheet, menu and panel a page or menu opens, opened once in the program's own
// window the way a user opens it (clicks and keys), over a library synced from a real Subsonic
// server: each must show (with its content where it has some) and close without one QML
// warning. Also the user's ways to the download and storage pages. The desktop and the TV
// layout each run in a process of their own (this binary again); the server runs here.
#include "layout_runner.h"
#include "walk_library.h"
#include "fake_network_manager.h"
#include "walk_program.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "base/event_bus.h"
#include "base/network_state.h"
#include "components/popup/popup_layer_controller.h"
#include "database/database.h"
#include "database/local_song_store.h"
#include "database/schema.h"
#include "model/background_task_event.h"
#include "pages/albums/album_navigation.h"
#include "pages/lists/list_filters.h"
#include "player/player_service.h"
#include "support/run_task.h"

#include <QClipboard>
#include <QDir>
#include <QtTest>

#include <functional>

using namespace velorin;
using namespace velorin::test;

// The pass of one layout, inside the program's process.
class DialogPass : public QObject {
    Q_OBJECT

public:
    explicit DialogPass(bool tv) : m_tv(tv) {}

    // One thing a user opens: how, and the item that shows it.
    struct Opening {
        const char* name;
        bool tv;  // the layout it belongs to
        std::function<void(DialogPass&)> open;
        QString shown;           // the objectName of what opens (an item, or a menu that opens)
        QStringList texts;       // what it shows once its content is there
        // Undoes what the opening changed that outlives the pass's closing (a panel's state)
        std::function<void(DialogPass&)> after = {};
        // Why the opening cannot be made here (nothing when it can)
        std::function<QString()> unavailable = {};
    };

private:
    WalkProgram m_program;
    bool m_tv;
    QStringList m_startProblems;
    SeenInWindow m_seen;

    WindowDriver& d() { return m_program.driver(); }

    // Scrolls the list that holds the item until the item is in sight, as a user scrolls to it.
    static void scrollIntoView(QQuickItem* item)
    {
        for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
            if (!at->inherits("QQuickFlickable"))
                continue;
            auto* content = at->property("contentItem").value<QQuickItem*>();
            if (!content)
                return;
            const double y = item->mapToItem(content, QPointF(0, item->height() / 2)).y() - at->height() / 2;
            const double top = at->property("originY").toDouble();
            const double bottom = top + std::max(0.0, at->property("contentHeight").toDouble() - at->height());
            at->setProperty("contentY", std::clamp(y, top, bottom));
            return;
        }
    }

public:
    // The popups (not items) by objectName, the open ones first: a page under the shown one
    // has its own, closed. Also those inside a view's delegate, which belong to no object but
    // their item.
    QList<QObject*> popupsNamed(const QString& name) const
    {
        QList<QObject*> found = m_program.window()->findChildren<QObject*>(name);
        QList<QQuickItem*> items{m_program.window()->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            for (QObject* child : item->children())
                if (!child->isQuickItemType() && child->objectName() == name && !found.contains(child))
                    found << child;
            items << item->childItems();
        }
        found.removeIf([](const QObject* object) { return object->isQuickItemType(); });
        std::stable_partition(found.begin(), found.end(), [](const QObject* popup) { return popup->property("opened").toBool(); });
        return found;
    }
    QObject* popupNamed(const QString& name) const { return popupsNamed(name).value(0); }
    // A menu (a popup, not an item) by objectName, waited for until it is open.
    bool menuOpen(const QString& name, int timeoutMs = 20000)
    {
        return waitUntil([&] {
            const QObject* menu = popupNamed(name);
            return menu && menu->property("opened").toBool();
        }, timeoutMs);
    }

    // The visible item by objectName, scrolled into sight and waited for (bounded); fails the
    // test when it does not show.
    QQuickItem* shownItem(const QString& name, int timeoutMs = 20000)
    {
        QQuickItem* item = nullptr;
        waitUntil([&] {
            item = d().find(name, true);
            if (item && !WindowDriver::inSight(item))
                scrollIntoView(item);
            return WindowDriver::inSight(item);
        }, timeoutMs);
        if (!WindowDriver::inSight(item))
            QTest::qFail(qPrintable(name + QStringLiteral(" does not show; the window shows: ")
                                    + WindowDriver::visibleTexts(m_program.window()->contentItem()).join(QStringLiteral(" | "))),
                         __FILE__, __LINE__);
        return WindowDriver::inSight(item) ? item : nullptr;
    }

    void click(const QString& name)
    {
        if (QQuickItem* item = shownItem(name)) {
            d().pointAndClick(item);
        }
    }
    // On TV: Right along the focused row until `name` has the focus, then select, as a remote does.
    void remoteSelect(const QString& name)
    {
        QQuickItem* item = shownItem(name);
        if (!item)
            return;
        for (int i = 0; i < 8 && !item->hasActiveFocus(); ++i)
            key(Qt::Key_Right);
        QVERIFY2(item->hasActiveFocus(), qPrintable(name + QStringLiteral(" takes no focus with Right")));
        key(Qt::Key_Return);
    }
    void rightClick(const QString& name)
    {
        if (QQuickItem* item = shownItem(name)) {
            d().click(item, Qt::RightButton);
        }
    }
    void clickText(const QString& text)
    {
        QQuickItem* item = nullptr;
        waitUntil([&] { return (item = m_program.visibleText(text)) != nullptr; }, 20000);
        if (!item) {
            QTest::qFail(qPrintable(QStringLiteral("no visible \"%1\"").arg(text)), __FILE__, __LINE__);
            return;
        }
        d().pointAndClick(item);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { d().pressKey(key, modifiers); }
    // The album's song list, as its card on the albums page opens it.
    void openAlbum(const QString& title)
    {
        click(QStringLiteral("sidebarEntry_2"));
        clickText(title);
        shownItem(QStringLiteral("songList"));
    }
    // The song menu of the album's first row, by a right click on the row.
    // The song with this title as the library's downloaded song (its file is not looked at).
    void recordDownloadOf(const QString& title)
    {
        const SqlRows rows = runTask(requireAppDatabase()->rawQuery(QStringLiteral("SELECT _id FROM song WHERE title = ?"), {title}));
        QVERIFY2(!rows.isEmpty(), qPrintable(title));
        runTask(recordDownloadedFile(rows.first().value(QStringLiteral("_id")).toString(),
                                     QDir::temp().filePath(title + QStringLiteral(".mp3"))));
    }
    void songMenuOfFirstRow()
    {
        openAlbum(QStringLiteral("One"));
        QQuickItem* row = nullptr;
        waitUntil([&] { return (row = m_program.visibleText(QStringLiteral("Morning Tide"))) != nullptr; }, 20000);
        QVERIFY2(row, "the album lists no Morning Tide");
        d().click(row, Qt::RightButton);
        shownItem(QStringLiteral("songDetailPanel"));
    }
    // On TV: the playlist's song list from its card on the home tab, and the song menu of its
    // first row.
    void tvSongMenu()
    {
        clickText(QString::fromUtf8(WalkLibrary::kPlaylist));
        shownItem(QStringLiteral("tvSongListPage"));
        rightClickText(QStringLiteral("tvSongList"), QStringLiteral("Morning Tide"));
        shownItem(QStringLiteral("songDetailPanel"));
    }
    // On TV: the tab bar with the focus, as Back from a page (or Escape) leaves it there.
    QQuickItem* tvTabBar()
    {
        QQuickItem* bar = shownItem(QStringLiteral("tvTabBar"));
        if (bar && !bar->hasActiveFocus())
            key(Qt::Key_Back);
        if (!bar || !waitUntil([bar] { return bar->hasActiveFocus(); }, 5000)) {
            QTest::qFail("Back does not reach the tab bar", __FILE__, __LINE__);
            return nullptr;
        }
        return bar;
    }
    // On TV: the shell's tab (0 Playing, 1 Discover, 2 Libraries, 3 Search, 4 Settings) as a
    // remote reaches it: to the tab bar, along it, then down into the page.
    void tvTab(int index)
    {
        QQuickItem* bar = tvTabBar();
        if (!bar)
            return;
        for (int i = 0; i < 5 && bar->property("currentIndex").toInt() != index; ++i)
            key(bar->property("currentIndex").toInt() < index ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(bar->property("currentIndex").toInt(), index);
        key(Qt::Key_Down);
        QVERIFY2(waitUntil([bar] { return !bar->hasActiveFocus(); }, 5000), "Down does not enter the page");
    }
    // On TV: Back on the tab bar.
    void tvBackOnTabBar()
    {
        if (tvTabBar())
            key(Qt::Key_Back);
    }
    // Back on Discover, where the other TV rows start (no QVERIFY: also after a failure).
    static void tvDiscover(DialogPass& p)
    {
        p.tvTab(1);
    }
    // The playlist's page from its sidebar entry, and the menu of its command bar.
    void playlistMenu()
    {
        clickText(QString::fromUtf8(WalkLibrary::kPlaylist));
        shownItem(QStringLiteral("songList"));
        click(QStringLiteral("listMenuButton"));
        QVERIFY(menuOpen(QStringLiteral("listMenu")));
    }
    void openSettings() { click(QStringLiteral("settingsButton")); shownItem(QStringLiteral("settingsHomeBody")); }
    // A settings page from the tiles a user taps on the way to it, from the settings home.
    void openSettingsPage(const QStringList& tiles)
    {
        openSettings();
        for (const QString& tile : tiles)
            click(tile);
    }
    // The developer page: seven taps on the version make developer mode, then its tile.
    void openDeveloperPage()
    {
        openSettingsPage({QStringLiteral("aboutTile")});
        for (int tap = 0; tap < 7 && !d().find(QStringLiteral("developerTile"), true); ++tap)
            click(QStringLiteral("currentVersionTile"));
        click(QStringLiteral("developerTile"));
    }
    // The song's lyrics page, from its details page.
    void openLyricsPage()
    {
        songMenuOfFirstRow();
        click(QStringLiteral("songMenuInfo"));
        shownItem(QStringLiteral("songInfoPage"));
        clickText(QStringLiteral("View Lyrics"));
        shownItem(QStringLiteral("lyricsInfoPage"));
    }
    // The lyric view's menu in the full-screen player.
    void openLyricMenu()
    {
        openFullScreenPlayer();
        click(QStringLiteral("lrcBadge"));
        QVERIFY(menuOpen(QStringLiteral("lyricMenu")));
    }
    // The connection lines of the current server, from its library page.
    void openConnectionLines()
    {
        click(QStringLiteral("libraryStatusButton"));
        click(QStringLiteral("serverUrlsTile"));
        shownItem(QStringLiteral("serverHostsPage"));
    }
    // The platform reports the primary connection on a mobile modem (or back on Ethernet),
    // and the program has heard it.
    void useMobileNetwork(bool mobile)
    {
        QVERIFY2(FakeNetworkManager::useMobileNetwork(mobile), "the fake NetworkManager did not answer");
        QVERIFY2(waitUntil([mobile] { return (NetworkState::instance().lastConnectivity() == ConnectivityType::mobile) == mobile; },
                           20000),
                 "the program did not hear the network change");
    }
    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // The sign-in page of a new server, from the library list ("Add").
    void openServerKinds()
    {
        click(QStringLiteral("libraryStatusButton"));
        clickText(QStringLiteral("Library List"));
        shownItem(QStringLiteral("libraryListPage"));
        clickText(QStringLiteral("Add"));
        shownItem(QStringLiteral("serverKindList"));
    }
    // A sign-in to a server of the kind (its name in the list), its form filled in as typed.
    void signIn(const QString& kind, const QList<std::pair<QString, QString>>& fields)
    {
        openServerKinds();
        click(QStringLiteral("kindEntry_") + kind);
        for (const auto& [field, text] : fields) {
            click(field + QStringLiteral("Input"));
            key(Qt::Key_A, Qt::ControlModifier);
            d().typeText(text);
        }
        click(QStringLiteral("loginButton"));
    }
    void signInToSubsonic(const QString& address, const QString& password)
    {
        signIn(QStringLiteral("Subsonic"), {{QStringLiteral("hostField"), address},
                                            {QStringLiteral("usernameField"), QString::fromLatin1(WalkLibrary::kUser)},
                                            {QStringLiteral("passwordField"), password}});
    }
    // Back out of whatever the sign-in shows, and out of the sign-in page (no QVERIFY: it also
    // cleans up after a failure).
    static void leaveSignIn(DialogPass& p)
    {
        for (const char* name : {"resultButton", "dialogBack", "signInCancel"}) {
            QQuickItem* item = nullptr;
            // the panel slides; a button is pressed where it stands
            waitUntil([&] { return (item = p.d().find(QString::fromLatin1(name), true)) && WindowDriver::inSight(item); }, 2000);
            if (WindowDriver::inSight(item)) {
                p.d().pointAndClick(item);
            }
        }
        waitUntil([&p] { return !p.d().find(QStringLiteral("serverChooser"), true); }, 10000);
    }
    // "30" in the open sleep-timer dialog: the timer runs and the dialog closes.
    void startThirtyMinutes()
    {
        click(QStringLiteral("sleepPreset30"));
        QVERIFY(waitUntil([] { return PlayerService::instance().sleepTimer().running(); }, 10000));
        QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }, 10000));
    }
    // Waits until the full-screen player has slid all the way in (or out).
    void fullScreenSettled(bool open)
    {
        QQuickItem* player = d().find(QStringLiteral("fullScreenPlayer"));
        QVERIFY(player);
        QVERIFY2(waitUntil([&] { return player->property("progress").toDouble() == (open ? 1.0 : 0.0); }, 10000),
                 "the full-screen player did not settle");
        d().waitForFrame();
    }
    void openFullScreenPlayer()
    {
        click(QStringLiteral("coverThumbnail"));
        QVERIFY(waitUntil([] { return FullScreenPlayerFlag::instance().isOpen(); }, 10000));
        fullScreenSettled(true);
    }
    // Right-clicks the text where it shows inside the item named `container`.
    void rightClickText(const QString& container, const QString& text)
    {
        QQuickItem* in = shownItem(container);
        QQuickItem* item = nullptr;
        waitUntil([&] {
            item = m_program.visibleText(text);
            for (QQuickItem* at = item; at; at = at->parentItem())
                if (at == in)
                    return true;
            return false;
        }, 20000);
        QVERIFY2(item, qPrintable(QStringLiteral("%1 shows no \"%2\"").arg(container, text)));
        d().click(item, Qt::RightButton);
    }
    // A sync step as the library sync announces it: the sidebar's task line shows it.
    void syncStepRunning()
    {
        BackgroundTaskEvent step;
        step.type = BackgroundTaskType::loadingAlbum;
        step.running = true;
        step.showInPanel = true;
        step.text = QStringLiteral("Syncing album data (0)");
        appEventBus().fire(step);
    }
    void syncStepEnded()
    {
        BackgroundTaskEvent step;
        step.type = BackgroundTaskType::loadingAlbum;
        appEventBus().fire(step);
    }

    static const QList<Opening>& openings();

private slots:
    void cleanupTestCase() { WalkFakes::keepSeen(m_seen); }

    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(m_tv, &error), qPrintable(error));
        m_startProblems = m_program.problems().take();
        QVERIFY2(m_program.playAndPause(m_program.rows().album(QStringLiteral("One")), QStringLiteral("Morning Tide"), &error),
                 qPrintable(error));
    }

    void startsWithoutQmlProblems()
    {
        QVERIFY2(m_startProblems.isEmpty(), qPrintable(m_startProblems.join(u'\n')));
    }

    void opens_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < openings().size(); ++i)
            if (openings()[i].tv == m_tv)
                QTest::newRow(openings()[i].name) << i;
    }

    void opens()
    {
        QFETCH(int, index);
        const Opening& how = openings()[index];
        if (const QString why = how.unavailable ? how.unavailable() : QString(); !why.isEmpty())
            QSKIP(qPrintable(why));
        m_program.home();
        m_program.problems().take();
        [&] {
            how.open(*this);
            if (QTest::currentTestFailed())
                return;
            if (popupNamed(how.shown)) {
                QVERIFY2(menuOpen(how.shown), qPrintable(how.shown + QStringLiteral(" did not open")));
                // an empty menu is a line with nothing to choose
                if (const QObject* named = popupNamed(how.shown); named->inherits("QQuickMenu"))
                    QVERIFY2(named->property("count").toInt() > 0, qPrintable(how.shown + QStringLiteral(" has no entries")));
            } else {
                QVERIFY(shownItem(how.shown));
            }
            if (!how.texts.isEmpty())
                QVERIFY2(m_program.waitForTexts(how.texts, nullptr),
                         qPrintable(QStringLiteral("%1 does not show %2; the window shows: %3")
                                        .arg(how.shown, how.texts.join(QStringLiteral(", ")),
                                             WindowDriver::visibleTexts(m_program.window()->contentItem()).join(QStringLiteral(" | ")))));
            d().waitForFrame();
            processEvents(100);
            d().waitForFrame();
            m_seen.add(m_program.window());
        }();
        // also after a failure: the rows after this one start from the program as it was
        if (how.after)
            how.after(*this);
        // closed as a user closes it, then everything else
        key(Qt::Key_Escape);
        PlayerService::instance().sleepTimer().cancel();
        syncStepEnded();
        m_program.home();
        processEvents(50);
        const QStringList problems = m_program.problems().take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems:\n") + problems.join(u'\n')));
    }
};

const QList<DialogPass::Opening>& DialogPass::openings()
{
    using P = DialogPass;
    static const QList<Opening> list = [] {
    QList<Opening> rows{
        {"settings: sleep timer", false, [](P& p) { p.openSettings(); p.click(QStringLiteral("sleepTimerTile")); },
         QStringLiteral("sleepPreset30"), {QStringLiteral("30")}},
        {"settings: cancel the sleep timer", false,
         [](P& p) {
             p.openSettings();
             p.click(QStringLiteral("sleepTimerTile"));
             p.startThirtyMinutes();
             p.click(QStringLiteral("sleepTimerTile"));
         },
         QStringLiteral("cancelTimerDialog"), {QStringLiteral("The timer is currently running, do you want to cancel it?")}},
        {"song menu", false, [](P& p) { p.songMenuOfFirstRow(); }, QStringLiteral("songDetailPanel"),
         {QStringLiteral("Morning Tide")}},
        {"song menu: add to playlist", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuAdd")); },
         QStringLiteral("addToPlaylistPanel"), {QString::fromUtf8(WalkLibrary::kPlaylist)}},
        {"song menu: download", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuDownload")); },
         QStringLiteral("downloadSettingsPanel"), {}},
        // offered for a song with a file
        {"song menu: delete file", false,
         [](P& p) {
             p.recordDownloadOf(QStringLiteral("Morning Tide"));
             p.songMenuOfFirstRow();
             p.click(QStringLiteral("songMenuDeleteFile"));
         },
         QStringLiteral("deleteLocalFilesDialog"), {}},
        {"song menu: sleep timer", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuTimer")); },
         QStringLiteral("sleepPreset30"), {}},
        {"song menu: playback speed", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuSpeed")); },
         QStringLiteral("playbackSpeedDialog"), {}},
        {"song menu: song details", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuInfo")); },
         QStringLiteral("songInfoPage"), {QStringLiteral("Morning Tide")}},
        // a tap on the title area shows the title in place of the lyric line
        {"player bar: song menu", false,
         [](P& p) {
             p.click(QStringLiteral("titleArea"));
             p.rightClickText(QStringLiteral("playerBar"), QStringLiteral("Morning Tide"));
         },
         QStringLiteral("songDetailPanel"), {QStringLiteral("Morning Tide")}},
        {"player bar: play queue", false, [](P& p) { p.click(QStringLiteral("queueButton")); }, QStringLiteral("playQueuePanel"),
         {QStringLiteral("Morning Tide")}},
        {"full-screen player", false, [](P& p) { p.openFullScreenPlayer(); }, QStringLiteral("fullScreenContent"),
         {QStringLiteral("Morning Tide")}},
        {"shortcut: Alt+Space", false,
         [](P& p) {
             p.click(QStringLiteral("windowTitle"));
             p.key(Qt::Key_Space, Qt::AltModifier);
         },
         QStringLiteral("fullScreenContent"), {QStringLiteral("Morning Tide")}},
        {"full-screen player: add to playlist", false,
         [](P& p) { p.openFullScreenPlayer(); p.click(QStringLiteral("fullScreenAddToPlaylist")); },
         QStringLiteral("addToPlaylistPanel"), {QString::fromUtf8(WalkLibrary::kPlaylist)}},
        {"full-screen player: switch lyrics", false,
         [](P& p) {
             p.openFullScreenPlayer();
             p.click(QStringLiteral("lrcBadge"));
             p.click(QStringLiteral("switchLyricsItem"));
         },
         QStringLiteral("switchLyricsDialog"), {}},
        {"sidebar: playlist menu", false, [](P& p) { p.click(QStringLiteral("playlistMenuButton")); },
         QStringLiteral("playlistMenu"), {QStringLiteral("Create Playlist")}},
        {"sidebar: create playlist", false,
         [](P& p) {
             p.click(QStringLiteral("playlistMenuButton"));
             p.clickText(QStringLiteral("Create Playlist"));
         },
         QStringLiteral("textInputDialog"), {}},
        {"songs: filter picker", false,
         [](P& p) {
             p.openAlbum(QStringLiteral("One"));
             p.click(QStringLiteral("filterButton"));
             p.click(QStringLiteral("filterMenuItem_%1").arg(int(FilterMenuAction::decadePicker)));
         },
         QStringLiteral("filterSection"), {}},
        {"playlist: list menu", false, [](P& p) { p.playlistMenu(); }, QStringLiteral("listMenu"), {}},
        {"playlist menu: download all", false, [](P& p) { p.playlistMenu(); p.click(QStringLiteral("listMenuItem_downloadAll")); },
         QStringLiteral("downloadSettingsPanel"), {}},
        // a Subsonic playlist keeps the server's order; an album sorts
        {"album menu: sort", false,
         [](P& p) {
             p.openAlbum(QStringLiteral("One"));
             p.click(QStringLiteral("listMenuButton"));
             QVERIFY(p.menuOpen(QStringLiteral("listMenu")));
             p.click(QStringLiteral("listMenuItem_sort"));
         },
         QStringLiteral("filterSection"), {}},
        {"playlist menu: rename", false, [](P& p) { p.playlistMenu(); p.click(QStringLiteral("listMenuItem_rename")); },
         QStringLiteral("textInputDialog"), {}},
        {"playlist menu: delete", false, [](P& p) { p.playlistMenu(); p.click(QStringLiteral("listMenuItem_delete")); },
         QStringLiteral("confirmDialog"), {}},
        {"playlist menu: delete files", false, [](P& p) { p.playlistMenu(); p.click(QStringLiteral("listMenuItem_deleteAll")); },
         QStringLiteral("deleteLocalFilesDialog"), {}},
        {"artists: filter menu", false, [](P& p) { p.click(QStringLiteral("sidebarEntry_3")); p.click(QStringLiteral("artistFilterButton")); },
         QStringLiteral("artistFilterMenu"), {}},
        {"artist page: more menu", false,
         [](P& p) {
             p.click(QStringLiteral("sidebarEntry_3"));
             p.clickText(QStringLiteral("Ann"));
             p.click(QStringLiteral("artistMore"));
         },
         QStringLiteral("artistMoreMenu"), {}},
        {"albums: filter menu", false, [](P& p) { p.click(QStringLiteral("sidebarEntry_2")); p.click(QStringLiteral("albumFilterButton")); },
         QStringLiteral("albumFilterMenu"), {}},
        {"albums: filter panel", false,
         [](P& p) {
             p.click(QStringLiteral("sidebarEntry_2"));
             p.click(QStringLiteral("albumFilterButton"));
             p.click(QStringLiteral("albumMenuEntry_decade"));
         },
         QStringLiteral("albumFilterPanel"), {}},
        {"albums: sort menu", false, [](P& p) { p.click(QStringLiteral("sidebarEntry_2")); p.click(QStringLiteral("albumsSort")); },
         QStringLiteral("albumSortMenu"), {}},
        {"songs: filter menu", false, [](P& p) { p.openAlbum(QStringLiteral("One")); p.click(QStringLiteral("filterButton")); },
         QStringLiteral("filterMenu"), {}},
        {"library: delete confirmation", false,
         [](P& p) {
             p.click(QStringLiteral("libraryStatusButton"));
             p.click(QStringLiteral("deleteLibraryTile"));
         },
         QStringLiteral("confirmDialog"), {}},
        {"background tasks: panel", false,
         [](P& p) {
             p.syncStepRunning();
             p.click(QStringLiteral("backgroundTaskTapArea"));
         },
         QStringLiteral("backgroundTaskPanel"), {QStringLiteral("Syncing album data (0)"), QStringLiteral("Not started downloading")}},
        {"background tasks: the download row", false,
         [](P& p) {
             p.syncStepRunning();
             p.click(QStringLiteral("backgroundTaskTapArea"));
             p.clickText(QStringLiteral("Not started downloading"));
         },
         QStringLiteral("downloadsPage"), {QStringLiteral("Paused")}},
        {"sidebar: Download Manage", false, [](P& p) { p.click(QStringLiteral("sidebarEntry_8")); },
         QStringLiteral("downloadsPage"), {QStringLiteral("01 Paper Boats"), QStringLiteral("01 Third Light"), QStringLiteral("Paused")}},
        {"settings: Storage Management", false, [](P& p) { p.openSettings(); p.click(QStringLiteral("storageTile")); },
         QStringLiteral("storagePage"), {QStringLiteral("Storage Management"), QStringLiteral("Audio Files (Cache)")}},
        // found on the test's own LAN
        {"player bar: output devices", false,
         [](P& p) {
             QVERIFY2(waitUntil([&p] { return WindowDriver::inSight(p.d().find(QStringLiteral("outputDeviceButton"), true)); }, 60000),
                      "the output-device button did not show beside a renderer");
             p.click(QStringLiteral("outputDeviceButton"));
         },
         QStringLiteral("outputDeviceMenu"),
         {QStringLiteral("Output Device"), QStringLiteral("Current Device"), QString::fromLatin1(WalkFakes::kRendererName)}, {},
         [] { return WalkFakes::rendererMissing(); }},
        {"title bar: new version", false, [](P& p) { p.click(QStringLiteral("updateButton")); }, QStringLiteral("updateDialog"),
         {QStringLiteral("Latest version is %1(%2)").arg(QString::fromLatin1(WalkFakes::kLatestVersion)).arg(WalkFakes::kLatestBuild),
          QStringLiteral("Update content:"), QString::fromLatin1(WalkFakes::kNote), QStringLiteral("Go to download page")}},
        {"about: check for updates", false,
         [](P& p) {
             p.openSettingsPage({QStringLiteral("aboutTile")});
             p.click(QStringLiteral("checkUpdatesTile"));
         },
         QStringLiteral("updateDialog"), {QString::fromLatin1(WalkFakes::kNote)}},
        {"album: play all over a mobile network", false,
         [](P& p) {
             p.useMobileNetwork(true);
             if (QTest::currentTestFailed())
                 return;
             p.openAlbum(QStringLiteral("One"));
             p.click(QStringLiteral("playAllButton"));
         },
         QStringLiteral("mobileNetworkPrompt"),
         {QStringLiteral("Tips"), QStringLiteral("The current setting prohibits the transfer of songs under mobile networks"),
          QStringLiteral("Lift"), QStringLiteral("Lift this time only"), QStringLiteral("Cancel")},
         [](P&) {
             FakeNetworkManager::useMobileNetwork(false);
             waitUntil([] { return NetworkState::instance().lastConnectivity() != ConnectivityType::mobile; }, 20000);
         }},
        {"full-screen player: lyric menu", false, [](P& p) { p.openFullScreenPlayer(); p.click(QStringLiteral("lrcBadge")); },
         QStringLiteral("lyricMenu"),
         {QString::fromLatin1(WalkLibrary::kLyricLine), QStringLiteral("Adjust Lyrics"), QStringLiteral("Switch Lyrics")}},
        {"lyric menu: adjust lyrics", false,
         [](P& p) {
             p.openLyricMenu();
             p.click(QStringLiteral("adjustLyricsItem"));
             p.click(QStringLiteral("offsetEarlier"));
         },
         QStringLiteral("lyricOffsetPanel"), {QStringLiteral("-0.5s")},
         // back to no offset, and the panel closed by the badge (which stores nothing)
         [](P& p) {
             for (const char* name : {"offsetReset", "lrcBadge"})
                 if (QQuickItem* item = p.d().find(QString::fromLatin1(name), true))
                     p.d().pointAndClick(item);
         }},
        {"lyric menu: copy the lyric", false,
         [](P& p) {
             QGuiApplication::clipboard()->clear();
             p.openLyricMenu();
             p.click(QStringLiteral("adjustLyricsItem"));
             p.click(QStringLiteral("offsetCopy"));
             QVERIFY2(waitUntil([] { return P::clipboardText().contains(QLatin1String(WalkLibrary::kLyricLine)); }, 20000),
                      qPrintable(QStringLiteral("the clipboard holds: ") + P::clipboardText()));
         },
         QStringLiteral("notifyToast"), {QStringLiteral("Copy Success")}},
        {"full-screen player: song menu", false,
         [](P& p) {
             p.openFullScreenPlayer();
             p.click(QStringLiteral("fullScreenDetails"));
         },
         QStringLiteral("songDetailPanel"), {QStringLiteral("Morning Tide")}},
        {"full-screen player: similar songs", false,
         [](P& p) {
             p.openFullScreenPlayer();
             p.click(QStringLiteral("fullScreenSimilarToggle"));
         },
         QStringLiteral("similarSongsPanel"), {},
         [](P& p) {
             if (QQuickItem* toggle = p.d().find(QStringLiteral("fullScreenSimilarToggle"), true);
                 toggle && p.d().find(QStringLiteral("similarSongsPanel"), true))
                 p.d().pointAndClick(toggle);
         }},
        {"song details: lyrics", false, [](P& p) { p.openLyricsPage(); }, QStringLiteral("lyricsText"),
         {QString::fromLatin1(WalkLibrary::kLyricLine), QString::fromLatin1(WalkLibrary::kSecondLyricLine)}},
        {"lyrics page: more menu", false,
         [](P& p) {
             p.openLyricsPage();
             p.click(QStringLiteral("lyricsMore"));
         },
         QStringLiteral("lyricsMoreMenu"),
         {QStringLiteral("Cancel Apply Lyrics Offset"), QStringLiteral("Separate Translation"), QStringLiteral("Translate Lyrics"),
          QStringLiteral("Save Changes")}},
        {"connection lines: line menu", false,
         [](P& p) {
             p.openConnectionLines();
             p.click(QStringLiteral("hostMenu_0"));
         },
         QStringLiteral("hostLineMenu_0"), {QStringLiteral("Edit"), QStringLiteral("Delete")}},
        {"song menu: sleep timer while it runs", false,
         [](P& p) {
             p.songMenuOfFirstRow();
             p.click(QStringLiteral("songMenuTimer"));
             p.startThirtyMinutes();
             p.m_program.home();
             p.songMenuOfFirstRow();
             p.click(QStringLiteral("songMenuTimer"));
         },
         QStringLiteral("sleepTimerConfirm"), {}},
        {"search box: earlier keywords", false,
         [](P& p) {
             p.click(QStringLiteral("mainSearchBox"));
             p.d().typeText(QStringLiteral("Morning"));
             p.key(Qt::Key_Return);
             QVERIFY(p.m_program.waitForTexts({QStringLiteral("Morning Tide")}));
             p.click(QStringLiteral("mainSearchBox"));
             p.key(Qt::Key_Down);
         },
         QStringLiteral("searchSuggestions"), {QStringLiteral("Morning")}},
        {"library list: another library's sections", false,
         [](P& p) {
             p.click(QStringLiteral("libraryStatusButton"));
             p.clickText(QStringLiteral("Library List"));
             p.clickText(QString::fromUtf8(WalkLibrary::kSecondLibrary));
             p.click(QStringLiteral("sectionTile"));
         },
         QStringLiteral("sectionMenu"), {QStringLiteral("Music"), QString::fromUtf8(WalkLibrary::kSecondSection)}},
        {"library list: add a server", false, [](P& p) { p.openServerKinds(); }, QStringLiteral("serverKindList"),
         {QStringLiteral("Subsonic")}, &P::leaveSignIn},
        {"sign-in: a wrong password", false, [](P& p) { p.signInToSubsonic(WalkFakes::serverUrl(), QStringLiteral("not the password")); },
         QStringLiteral("resultContent"), {QStringLiteral("Login Failed"), QStringLiteral("Relogin")}, &P::leaveSignIn},
        // an address without its scheme may mean either
        {"sign-in: choose the address", false,
         [](P& p) { p.signInToSubsonic(QUrl(WalkFakes::serverUrl()).authority(), QString::fromLatin1(WalkLibrary::kPassword)); },
         QStringLiteral("loginUrlDialog"),
         {QStringLiteral("Select Login URL"), QStringLiteral("http://") + QUrl(WalkFakes::serverUrl()).authority()},
         &P::leaveSignIn},
        {"sign-in: a certificate of the server's own", false,
         [](P& p) { p.signInToSubsonic(WalkFakes::selfSignedServerUrl(), QString::fromLatin1(WalkLibrary::kPassword)); },
         QStringLiteral("certificateDialog"), {QUrl(WalkFakes::selfSignedServerUrl()).authority()}, &P::leaveSignIn},
        {"sign-in: Audio Station asks for a code", false,
         [](P& p) {
             p.signIn(QStringLiteral("Audio Station"), {{QStringLiteral("addressField"), WalkFakes::diskStationUrl()},
                                                        {QStringLiteral("usernameField"), QString::fromLatin1(WalkLibrary::kUser)},
                                                        {QStringLiteral("passwordField"), QString::fromLatin1(WalkLibrary::kPassword)}});
         },
         QStringLiteral("verificationCodeDialog"), {QStringLiteral("Enter Verification Code")}, &P::leaveSignIn},
        {"sign-in: Plex asks which server", false,
         [](P& p) {
             p.signIn(QStringLiteral("Plex"), {{QStringLiteral("usernameField"), QString::fromLatin1(WalkFakes::kPlexLogin)},
                                               {QStringLiteral("passwordField"), QString::fromLatin1(WalkLibrary::kPassword)}});
         },
         QStringLiteral("plexResourceDialog"), {QStringLiteral("Please select a media library"), QString::fromLatin1(WalkFakes::kPlexServer)},
         &P::leaveSignIn},
        {"tv: song menu", true, [](P& p) { p.tvSongMenu(); }, QStringLiteral("songDetailPanel"), {QStringLiteral("Morning Tide")}},
        {"tv: song menu: add to playlist", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuAdd")); },
         QStringLiteral("addToPlaylistPanel"), {QString::fromUtf8(WalkLibrary::kPlaylist)}},
        {"tv: song menu: playback speed", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuSpeed")); },
         QStringLiteral("playbackSpeedDialog"), {}},
        {"tv: song menu: sleep timer", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuTimer")); },
         QStringLiteral("sleepPreset30"), {}},
        // the shell's other tabs, by the remote's keys
        {"tv: Playing tab", true, [](P& p) { p.tvTab(0); }, QStringLiteral("tvNowPlayingCardPanel"), {QStringLiteral("Morning Tide")},
         &P::tvDiscover},
        {"tv: Playing tab: similar songs", true,
         [](P& p) {
             p.tvTab(0);
             p.remoteSelect(QStringLiteral("tvSimilarSongsButton"));
         },
         QStringLiteral("tvNowPlayingSimilarPanel"), {},
         [](P& p) {
             if (p.d().find(QStringLiteral("tvNowPlayingSimilarPanel"), true))
                 p.click(QStringLiteral("tvSimilarSongsButton"));
             tvDiscover(p);
         }},
        {"tv: Playing tab: play queue", true,
         [](P& p) {
             p.tvTab(0);
             p.remoteSelect(QStringLiteral("tvPlayQueueButton"));
         },
         QStringLiteral("tvNowPlayingQueuePanel"), {QStringLiteral("Morning Tide")},
         [](P& p) {
             if (p.d().find(QStringLiteral("tvNowPlayingQueuePanel"), true))
                 p.click(QStringLiteral("tvPlayQueueButton"));
             tvDiscover(p);
         }},
        {"tv: Libraries tab", true, [](P& p) { p.tvTab(2); }, QStringLiteral("tvLibrariesTab"), {}, &P::tvDiscover},
        {"tv: Search tab", true, [](P& p) { p.tvTab(3); }, QStringLiteral("tvSearchPane"), {}, &P::tvDiscover},
        {"tv: Settings tab", true, [](P& p) { p.tvTab(4); }, QStringLiteral("tvSettingsPage"), {}, &P::tvDiscover},
        // Back on the tab bar asks to exit
        {"tv: exit", true,
         [](P& p) { p.tvBackOnTabBar(); }, QStringLiteral("tvExitDialog"), {}},
    };
    // The menus of the settings rows that offer a choice: the page as a user reaches it, then
    // the row.
    auto page = [](QStringList tiles) { return [tiles](P& p) { p.openSettingsPage(tiles); }; };
    const auto theme = page({QStringLiteral("themeTile")});
    const auto lyricStyle = page({QStringLiteral("themeTile"), QStringLiteral("lyricsStyleTile")});
    const auto customApi = page({QStringLiteral("customApiTile")});
    // the display type belongs to the desktop lyric, shown while it is on
    const auto desktopLyric = [](P& p) {
        p.openSettingsPage({QStringLiteral("lyricsTile")});
        p.click(QStringLiteral("desktopLyricTile"));
    };
    const auto desktopLyricOff = [](P& p) {
        if (QQuickItem* tile = p.d().find(QStringLiteral("desktopLyricTile"), true);
            tile && p.d().find(QStringLiteral("desktopLyricSection"), true)) {
            p.key(Qt::Key_Escape);
            p.d().pointAndClick(tile);
        }
    };
    const QList<std::tuple<const char*, std::function<void(P&)>, const char*, std::function<void(P&)>>> menuTiles{
        {"settings: cache size menu", page({}), "maxCacheSizeTile", {}},
        {"long audio: rewind menu", page({QStringLiteral("longAudioTile")}), "rewindTile", {}},
        {"personalization: home suggestion menu", page({QStringLiteral("personalizationTile")}), "homeSuggestionTile", {}},
        {"custom API: target language menu", customApi, "targetLanguageTile", {}},
        {"custom API: translation service menu", customApi, "translationTypeTile", {}},
        {"theme: theme menu", theme, "themeTypeTile", {}},
        {"theme: colour menu", theme, "primaryColorTile", {}},
        {"theme: cover style menu", theme, "coverStyleTile", {}},
        {"lyric style: colour menu", lyricStyle, "lyricColorTile", {}},
        {"lyric style: size menu", lyricStyle, "lyricSizeTile", {}},
        {"lyric style: alignment menu", lyricStyle, "alignmentTile", {}},
        {"desktop lyric: display menu", desktopLyric, "displayTypeTile", desktopLyricOff},
        {"developer: log level menu", [](P& p) { p.openDeveloperPage(); }, "logLevelTile", {}},
    };
    for (const auto& menu : menuTiles) {
        const std::function<void(P&)> way = std::get<1>(menu);
        const QString tile = QString::fromLatin1(std::get<2>(menu));
        rows.append({std::get<0>(menu), false,
                     [way, tile](P& p) {
                         way(p);
                         p.click(tile);
                     },
                     tile + QStringLiteral("Menu"), {}, std::get<3>(menu)});
    }
    return rows;
    }();
    return list;
}

// The program started again on the profile the desktop run left (its queue on "Morning Tide"),
// with "Play When Launched" on: the countdown shows at start and, when it ends, the song plays.
class RestartedProgram : public QObject {
    Q_OBJECT

    WalkProgram m_program;

private slots:
    void autoPlayCountdown()
    {
        QString error;
        QVERIFY2(m_program.launch(false, true, &error), qPrintable(error));
        WindowDriver& d = m_program.driver();
        QQuickItem* dialog = nullptr;
        QVERIFY2(waitUntil([&] { return WindowDriver::inSight(dialog = d.find(QStringLiteral("autoPlayCountdownDialog"), true)); },
                           60000),
                 "no countdown at start (the desktop run leaves the queue it needs)");
        // read in the turn it shows: it closes by itself three seconds later
        const QStringList texts = WindowDriver::visibleTexts(dialog);
        SeenInWindow seen;
        seen.add(m_program.window());
        WalkFakes::keepSeen(seen);
        for (const QString& text : {QStringLiteral("Auto Play"), QStringLiteral("Cancel")})
            QVERIFY2(texts.contains(text), qPrintable(QStringLiteral("the countdown shows: ") + texts.join(QStringLiteral(" | "))));
        PlayerService& player = PlayerService::instance();
        QVERIFY2(waitUntil([&] { return player.activePlayer() && player.activePlayer()->isPlaying(); }, 60000),
                 "the song did not play when the countdown ended");
        QVERIFY(waitUntil([&] { return !d.find(QStringLiteral("autoPlayCountdownDialog"), true); }, 10000));
        runTask(player.activePlayer()->pause(), 10000);
        const QStringList problems = m_program.problems().take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems:\n") + problems.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    // the desktop, the TV layout, and the desktop again as the next start finds it
    LayoutRuns runs;
    runs.runs << QStringLiteral("restarted");
    runs.renderer = true;
    // every dialog, sheet, menu and panel the program's QML declares
    runs.checkSeen = [](SeenInWindow seen) {
        // shown at start when the server's certificate has changed: tests/journey opens it
        // through the program, with the same check for QML problems
        seen.files.insert(QStringLiteral("components/dialogs/CertificateChangedNotice.qml"));
        return DeclaredDialogs::fromModule().missingFrom(seen);
    };
    return runLayouts(argc, argv, runs, [](const QString& run) -> std::unique_ptr<QObject> {
        if (run == QLatin1String("restarted"))
            return std::make_unique<RestartedProgram>();
        return std::make_unique<DialogPass>(run == QLatin1String("tv"));
    });
}

#include "tst_dialog_pass.moc"
