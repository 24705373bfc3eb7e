// Playback started and steered in the program's own window, over a library synced from a real
// Subsonic server: on the desktop Ctrl+Right and Ctrl+Left move along the queue and play, and a
// song started from an album opens the full-screen player when the setting asks for it, and the
// song's artist asked for in that player shows the artist's page with the player closed; in the
// TV layout a song started from a list page opens the Playing page by itself when the setting
// asks for it and leaves the list in place when it does not, and an embedded list's cover takes
// its size from the screen. Each layout runs in a process of its own (this binary again); the
// server runs here.
#include "layout_runner.h"
#include "walk_program.h"

#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "journey/journey_steps.h"
#include "pages/albums/album_navigation.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"
#include "support/run_task.h"
#include "support/tv_remote.h"

#include <QDir>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The title of the song the queue stands on, and whether the player plays it.
QString currentTitle()
{
    const QueueControl* queue = PlayerService::instance().queueController();
    return queue && queue->currentItem() ? queue->currentItem()->title : QString();
}

bool playing()
{
    PlayerBackend* active = PlayerService::instance().activePlayer();
    return active && active->isPlaying();
}

bool waitPlaying(const QString& title)
{
    return waitUntil([&] { return currentTitle() == title && playing(); }, 30000);
}

// Pictures of the window for a person to look at, in both themes, when VELORIN_PAGE_SHOTS names
// a folder; false when one could not be saved.
bool savePictures(WalkProgram& program, const QString& name)
{
    const QString shots = qEnvironmentVariable("VELORIN_PAGE_SHOTS");
    if (shots.isEmpty())
        return true;
    bool saved = true;
    for (const bool dark : {false, true}) {
        program.setDark(dark);
        processEvents(500);
        program.driver().waitForFrame();
        saved = program.driver().savePng(QDir(shots).filePath(name + (dark ? "_dark.png" : "_light.png"))) && saved;
    }
    program.setDark(false);
    return saved;
}

void pausePlayback()
{
    if (PlayerBackend* active = PlayerService::instance().activePlayer())
        runTask(active->pause(), 10000);
}

} // namespace

class DesktopPlaying : public QObject {
    Q_OBJECT

    WalkProgram m_program;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(false, &error), qPrintable(error));
        QVERIFY2(m_program.playAndPause(m_program.rows().album(QStringLiteral("One")), QStringLiteral("Morning Tide"), &error),
                 qPrintable(error));
    }

    // The window's shortcuts, pressed where a user presses them: on the window, no text field
    // holding the keys.
    void ctrlArrowsMoveAlongTheQueue()
    {
        WindowDriver& d = m_program.driver();
        const QQuickItem* focus = d.window()->activeFocusItem();
        QVERIFY2(!focus || !(focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")),
                 qPrintable(QStringLiteral("a text field holds the keys: ") + focus->objectName()));
        QCOMPARE(currentTitle(), QStringLiteral("Morning Tide"));
        QVERIFY(!playing());
        d.pressKey(Qt::Key_Right, Qt::ControlModifier);
        QVERIFY2(waitPlaying(QStringLiteral("Café Noir")), qPrintable(currentTitle()));
        d.pressKey(Qt::Key_Left, Qt::ControlModifier);
        QVERIFY2(waitPlaying(QStringLiteral("Morning Tide")), qPrintable(currentTitle()));
        pausePlayback();
    }

    // A song started from an album's page opens the full-screen player when the setting asks
    // for it, and leaves the album's page in sight when it does not.
    void aSongStartedFromAnAlbum_data()
    {
        QTest::addColumn<bool>("autoOpen");
        QTest::addColumn<QString>("title");
        QTest::newRow("the setting on opens the full-screen player") << true << "Café Noir";
        QTest::newRow("the setting off stays on the album") << false << "Morning Tide";
    }
    void aSongStartedFromAnAlbum()
    {
        QFETCH(bool, autoOpen);
        QFETCH(QString, title);
        GlobalSettings& settings = GlobalSettings::instance();
        settings.personalization.autoOpenPlayingPage = autoOpen;
        settings.savePersonalization();
        m_program.home();
        QVERIFY(!FullScreenPlayerFlag::instance().isOpen());

        m_program.router().push(albumSongsLocation(m_program.rows().album(QStringLiteral("One"))));
        QQuickItem* row = nullptr;
        QVERIFY2(waitUntil([&] { return (row = m_program.visibleText(title)) != nullptr; }, 30000),
                 qPrintable(title + " does not show on the album's page"));
        m_program.driver().pointAndClick(row);
        QVERIFY2(waitPlaying(title), qPrintable(currentTitle()));
        QQuickItem* player = m_program.driver().find(QStringLiteral("fullScreenPlayer"));
        QVERIFY(player);
        if (autoOpen) {
            QVERIFY2(waitUntil([&] { return FullScreenPlayerFlag::instance().isOpen() && player->property("progress").toDouble() == 1.0; }, 30000),
                     "the full-screen player did not open");
        } else {
            processEvents(1500);
            QVERIFY(!FullScreenPlayerFlag::instance().isOpen());
            QCOMPARE(player->property("progress").toDouble(), 0.0);
            QVERIFY(m_program.visibleText(title));
        }
        QVERIFY(savePictures(m_program, QStringLiteral("desktop_album_started_") + (autoOpen ? "open" : "stay")));
        pausePlayback();
        m_program.home();
    }

    // The artist of the playing song, asked for in the full-screen player (its ⋯ menu or the
    // artist link of its bar): the player closes and the artist's page is in sight.
    void theArtistFromTheFullScreenPlayerShowsItsPage_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::newRow("the song menu's Artist") << true;
        QTest::newRow("the artist link of the player's bar") << false;
    }
    void theArtistFromTheFullScreenPlayerShowsItsPage()
    {
        QFETCH(bool, fromTheMenu);
        m_program.home();
        WindowDriver& d = m_program.driver();
        QQuickItem* player = d.find(QStringLiteral("fullScreenPlayer"));
        QVERIFY(player);
        QVERIFY(d.clickWhenShown(QStringLiteral("coverThumbnail")));
        QVERIFY2(waitUntil([&] { return FullScreenPlayerFlag::instance().isOpen() && player->property("progress").toDouble() == 1.0; }, 30000),
                 "the full-screen player did not open");
        d.waitForFrame();
        if (fromTheMenu) {
            d.pointAndClick(d.getShown(QStringLiteral("fullScreenDetails")));
            QVERIFY2(d.clickWhenShown(QStringLiteral("songMenuArtist"), 30000), "the song menu shows no Artist");
        } else {
            QQuickItem* bar = d.getShown(QStringLiteral("fullScreenPlayerBar"));
            QQuickItem* link = nullptr;
            QVERIFY(waitUntil([&] {
                const QList<QQuickItem*> links = d.findAll(QStringLiteral("barArtist"), true);
                for (QQuickItem* candidate : links)
                    if (bar->isAncestorOf(candidate) && WindowDriver::inSight(candidate))
                        link = candidate;
                return link != nullptr;
            }, 10000));
            QCOMPARE(link->property("text").toString(), QStringLiteral("Ann"));
            d.pointAndClick(link);
        }
        QVERIFY2(waitUntil([&] { return !FullScreenPlayerFlag::instance().isOpen() && player->property("progress").toDouble() == 0.0; }, 30000),
                 "the full-screen player stayed open over the artist's page");
        QVERIFY2(waitUntil([&] {
            QQuickItem* page = d.find(QStringLiteral("artistInfoPage"), true);
            return page && WindowDriver::inSight(page) && !WindowDriver::itemsWithText(page, QStringLiteral("Ann")).isEmpty();
        }, 30000), qPrintable(m_program.pageTexts().join(QStringLiteral(" | "))));
        QVERIFY(savePictures(m_program, QStringLiteral("desktop_artist_from_full_screen_") + (fromTheMenu ? "menu" : "bar")));
        m_program.home();
    }
};

class TvPlaying : public QObject {
    Q_OBJECT

    WalkProgram m_program;
    std::unique_ptr<TvRemote> m_remote;

    TvRemote& remote() { return *m_remote; }
    QString failure(const QString& what) const { return m_remote->failure(what); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(true, &error), qPrintable(error));
        m_remote = std::make_unique<TvRemote>(m_program.driver());
    }

    void cleanup()
    {
        pausePlayback();
        m_program.home();
    }

    void aSongStartedFromAListPage_data()
    {
        QTest::addColumn<bool>("autoOpen");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("the setting on opens Playing") << true << "tvSongRow_1" << "Café Noir";
        QTest::newRow("the setting off stays on the list") << false << "tvSongRow_0" << "Morning Tide";
    }
    void aSongStartedFromAListPage()
    {
        QFETCH(bool, autoOpen);
        QFETCH(QString, row);
        QFETCH(QString, title);
        GlobalSettings& settings = GlobalSettings::instance();
        settings.personalization.autoOpenPlayingPage = autoOpen;
        settings.savePersonalization();

        m_program.router().push(albumSongsLocation(m_program.rows().album(QStringLiteral("One"))));
        QVERIFY2(TvRemote::waitPage(QStringLiteral("TvSongListPage")), qPrintable(failure("no list page")));
        QVERIFY2(waitUntil([&] { return m_program.driver().find(row, true) != nullptr; }, 30000),
                 qPrintable(failure("the album's rows did not show")));
        QVERIFY2(remote().pressUntilFocus(Qt::Key_Down, row, 6), qPrintable(failure(row + " took no focus")));
        remote().press(Qt::Key_Return);
        QVERIFY2(waitPlaying(title), qPrintable(failure(title + " did not play")));
        if (autoOpen) {
            QVERIFY2(TvRemote::waitPage(QStringLiteral("TvNowPlayingPage")), qPrintable(failure("Playing did not open")));
            QVERIFY2(waitUntil([&] { return textOf(m_program.driver().find(QStringLiteral("tvSongCardTitle"), true)) == title; }, 30000),
                     qPrintable(failure("Playing does not show " + title)));
        } else {
            // the list stays while the song plays on
            processEvents(1500);
            QCOMPARE(TvRemote::page(), QStringLiteral("TvSongListPage"));
            QVERIFY(playing());
        }
    }

    // The Libraries tab's songs: the embedded list's cover is the larger of a quarter of the
    // window's width and half its height, at the program's first size and at a large one.
    void anEmbeddedListsCoverFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1000x600") << QSize(1000, 600);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void anEmbeddedListsCoverFollowsTheScreen()
    {
        QFETCH(QSize, size);
        QQuickWindow* window = m_program.window();
        window->resize(size);
        QVERIFY(waitUntil([&] { return window->size() == size; }, 30000));
        QVERIFY2(remote().toTab(2), qPrintable(failure("the Libraries tab was not reached")));
        // the tab opens on its songs (or gives the focus back to them)
        remote().press(Qt::Key_Down);
        QVERIFY2(waitUntil([&] { return remote().focused() == QLatin1String("tvMenuItem_1") || remote().focusInside(QStringLiteral("tvSongListPage")); }, 30000),
                 qPrintable(failure("the Libraries tab took no focus")));
        QQuickItem* panel = nullptr;
        QVERIFY2(waitUntil([&] { return WindowDriver::inSight(panel = m_program.driver().find(QStringLiteral("tvSongListSidePanel"), true)); }, 30000),
                 qPrintable(failure("the songs pane shows no side panel")));
        const qreal side = qMax(size.width() / 4.0, size.height() / 2.0);
        QVERIFY2(waitUntil([&] { return qFuzzyCompare(panel->width(), side); }, 30000),
                 qPrintable(QStringLiteral("the cover is %1 wide, not %2").arg(panel->width()).arg(side)));
        // both play buttons below it stay inside the window
        for (const char* button : {"tvSidePlayAll", "tvSideShuffle"}) {
            QQuickItem* shown = m_program.driver().find(QString::fromLatin1(button), true);
            QVERIFY2(WindowDriver::inSight(shown) && WindowDriver::sceneRect(shown).bottom() <= size.height(), button);
        }
        QVERIFY(savePictures(m_program, QStringLiteral("tv_embedded_songs_%1").arg(size.width())));
    }
};

int main(int argc, char** argv)
{
    return runLayouts(argc, argv, LayoutRuns{}, [](const QString& run) -> std::unique_ptr<QObject> {
        if (run == QLatin1String("tv"))
            return std::make_unique<TvPlaying>();
        return std::make_unique<DesktopPlaying>();
    });
}

#include "tst_playing_in_the_window.moc"
