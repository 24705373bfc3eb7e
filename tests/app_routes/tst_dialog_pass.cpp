// Every dialog, sheet, menu and panel a page or menu opens, opened once in the program's own
// window the way a user opens it (clicks and keys), over a library synced from a real Subsonic
// server: each must show (with its content where it has some) and close without one QML
// warning. Also the user's ways to the download and storage pages. The desktop and the TV
// layout each run in a process of their own (this binary again); the server runs here.
#include "layout_runner.h"
#include "walk_library.h"
#include "walk_program.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "base/event_bus.h"
#include "components/popup/popup_layer_controller.h"
#include "model/background_task_event.h"
#include "pages/albums/album_navigation.h"
#include "pages/lists/list_filters.h"
#include "player/player_service.h"
#include "support/run_task.h"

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
    };

private:
    WalkProgram m_program;
    bool m_tv;
    QStringList m_startProblems;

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
    // A menu (a popup, not an item) by objectName, waited for until it is open.
    bool menuOpen(const QString& name, int timeoutMs = 20000)
    {
        return waitUntil([&] {
            const QObject* menu = m_program.window()->findChild<QObject*>(name);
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

    // Waits until the item stands still (a panel slides in, a menu grows): a hand clicks
    // where the item is, not where it is passing.
    void settled(const QQuickItem* item)
    {
        QRectF at;
        waitUntil([&] {
            const QRectF now = WindowDriver::sceneRect(item);
            const bool still = now == at;
            at = now;
            d().waitForFrame();
            return still;
        }, 10000);
    }

    void click(const QString& name)
    {
        if (QQuickItem* item = shownItem(name)) {
            settled(item);
            d().pointAndClick(item);
        }
    }
    void rightClick(const QString& name)
    {
        if (QQuickItem* item = shownItem(name)) {
            settled(item);
            QTest::mouseClick(m_program.window(), Qt::RightButton, Qt::NoModifier,
                              WindowDriver::sceneRect(item).center().toPoint());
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
        settled(item);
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
    void songMenuOfFirstRow()
    {
        openAlbum(QStringLiteral("One"));
        QQuickItem* row = nullptr;
        waitUntil([&] { return (row = m_program.visibleText(QStringLiteral("Morning Tide"))) != nullptr; }, 20000);
        QVERIFY2(row, "the album lists no Morning Tide");
        settled(row);
        QTest::mouseClick(m_program.window(), Qt::RightButton, Qt::NoModifier, WindowDriver::sceneRect(row).center().toPoint());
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
    // The playlist's page from its sidebar entry, and the menu of its command bar.
    void playlistMenu()
    {
        clickText(QString::fromUtf8(WalkLibrary::kPlaylist));
        shownItem(QStringLiteral("songList"));
        click(QStringLiteral("listMenuButton"));
        QVERIFY(menuOpen(QStringLiteral("listMenu")));
    }
    void openSettings() { click(QStringLiteral("settingsButton")); shownItem(QStringLiteral("settingsHomeBody")); }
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
        settled(item);
        QTest::mouseClick(m_program.window(), Qt::RightButton, Qt::NoModifier, WindowDriver::sceneRect(item).center().toPoint());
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
        m_program.home();
        m_program.problems().take();
        how.open(*this);
        if (QTest::currentTestFailed())
            return;
        const QObject* named = m_program.window()->findChild<QObject*>(how.shown);
        if (named && !named->isQuickItemType())
            QVERIFY2(menuOpen(how.shown), qPrintable(how.shown + QStringLiteral(" did not open")));
        else
            QVERIFY(shownItem(how.shown));
        if (!how.texts.isEmpty())
            QVERIFY2(m_program.waitForTexts(how.texts, nullptr),
                     qPrintable(QStringLiteral("%1 does not show %2; the window shows: %3")
                                    .arg(how.shown, how.texts.join(QStringLiteral(", ")),
                                         WindowDriver::visibleTexts(m_program.window()->contentItem()).join(QStringLiteral(" | ")))));
        d().waitForFrame();
        processEvents(100);
        d().waitForFrame();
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
    static const QList<Opening> list{
        {"settings: sleep timer", false, [](P& p) { p.openSettings(); p.click(QStringLiteral("sleepTimerTile")); },
         QStringLiteral("sleepPreset30"), {QStringLiteral("30")}},
        {"settings: cancel the sleep timer", false,
         [](P& p) {
             p.openSettings();
             p.click(QStringLiteral("sleepTimerTile"));
             p.click(QStringLiteral("sleepPreset30"));
             QVERIFY(waitUntil([] { return PlayerService::instance().sleepTimer().running(); }, 10000));
             QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }, 10000));
             p.click(QStringLiteral("sleepTimerTile"));
         },
         QStringLiteral("cancelTimerDialog"), {QStringLiteral("The timer is currently running, do you want to cancel it?")}},
        {"song menu", false, [](P& p) { p.songMenuOfFirstRow(); }, QStringLiteral("songDetailPanel"),
         {QStringLiteral("Morning Tide")}},
        {"song menu: add to playlist", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuAdd")); },
         QStringLiteral("addToPlaylistPanel"), {QString::fromUtf8(WalkLibrary::kPlaylist)}},
        {"song menu: download", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuDownload")); },
         QStringLiteral("downloadSettingsPanel"), {}},
        {"song menu: delete file", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuDeleteFile")); },
         QStringLiteral("deleteLocalFilesDialog"), {}},
        {"song menu: sleep timer", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuTimer")); },
         QStringLiteral("sleepPreset30"), {}},
        {"song menu: playback speed", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuSpeed")); },
         QStringLiteral("playbackSpeedDialog"), {}},
        {"song menu: song details", false, [](P& p) { p.songMenuOfFirstRow(); p.click(QStringLiteral("songMenuInfo")); },
         QStringLiteral("songInfoPage"), {QStringLiteral("Morning Tide")}},
        {"player bar: song menu", false, [](P& p) { p.rightClickText(QStringLiteral("playerBar"), QStringLiteral("Morning Tide")); },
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
        {"tv: song menu", true, [](P& p) { p.tvSongMenu(); }, QStringLiteral("songDetailPanel"), {QStringLiteral("Morning Tide")}},
        {"tv: song menu: add to playlist", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuAdd")); },
         QStringLiteral("addToPlaylistPanel"), {QString::fromUtf8(WalkLibrary::kPlaylist)}},
        {"tv: song menu: playback speed", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuSpeed")); },
         QStringLiteral("playbackSpeedDialog"), {}},
        {"tv: song menu: sleep timer", true, [](P& p) { p.tvSongMenu(); p.click(QStringLiteral("songMenuTimer")); },
         QStringLiteral("sleepPreset30"), {}},
        // Back leaves the page for the tab bar; Back on the tab bar asks to exit
        {"tv: exit", true,
         [](P& p) {
             p.key(Qt::Key_Back);
             p.d().waitForFrame();
             p.key(Qt::Key_Back);
         },
         QStringLiteral("tvExitDialog"), {}},
    };
    return list;
}

int main(int argc, char** argv)
{
    return runLayouts(argc, argv, [](bool tv) { return std::make_unique<DialogPass>(tv); });
}

#include "tst_dialog_pass.moc"
