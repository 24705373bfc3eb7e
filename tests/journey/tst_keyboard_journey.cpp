// A new user who does not use a mouse, in the program's own window, with key events alone: the
// sign-in from a fresh profile, a search, a result played, the play queue, a song's menu, the
// settings and the way back, and the add-server page's ways back. At every stop of Tab the focus
// shows where the user sees it, and Tab never lands on the window's own buttons. Each look
// (theme, language, window size) is a process of its own (the program's objects are one per
// process); the server runs here. A picture of every step stays in the build folder's
// journey-shots/keyboard-<look>.
#include "journey_process.h"
#include "journey_server.h"
#include "journey_steps.h"
#include "program_in_process.h"

#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/shell/shell_context.h"
#include "base/logging.h"
#include "integration_supysonic/supysonic_server.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"
#include "support/keyboard_user.h"
#include "support/profile_writer.h"
#include "support/qml_problems.h"
#include "support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

const QString kRunArgument = QStringLiteral("--keyboard-journey-run");

} // namespace

// One run of the program, driven with the keys.
class KeyboardJourneyRun : public QObject {
    Q_OBJECT
public:
    KeyboardJourneyRun(QString folder, bool dark, QSize size) : m_folder(std::move(folder)), m_dark(dark), m_size(size) {}

private slots:
    void initTestCase()
    {
        m_problems = std::make_unique<QmlProblems>();
        m_server = readJourneyServer(m_folder);
        QVERIFY2(!m_server.url.isEmpty(), "no server.json in the run folder");
        m_program = startInTheme(m_dark);
        QVERIFY2(m_program, "the main window did not show");
        m_keys = std::make_unique<KeyboardUser>(m_program->driver);
        m_program->window()->resize(m_size);
        QVERIFY(waitUntil([&] { return m_program->window()->size() == m_size; }));
    }
    void cleanupTestCase() { m_program.reset(); }

    void journey()
    {
        auto onFailure = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                keepWhatFailed(d(), m_folder);
        });
        JOURNEY_STEP(tabStaysOnTheSignInPage());
        JOURNEY_STEP(signIn());
        JOURNEY_STEP(searchAndPlayAResult());
        JOURNEY_STEP(tabGoesRoundTheWindow());
        JOURNEY_STEP(openTheQueue());
        JOURNEY_STEP(openThePlaylistMenu());
        JOURNEY_STEP(openASongMenu());
        JOURNEY_STEP(openAnAlbumWithoutACover());
        JOURNEY_STEP(openTheSettingsAndGoBack());
        JOURNEY_STEP(addServerPageGoesBack());
        const QStringList problems = m_problems->take();
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("QML problems:\n") + problems.join(u'\n')));
        if (PlayerBackend* player = PlayerService::instance().activePlayer())
            test::runTask(player->pause());
    }

private:
    WindowDriver& d() { return m_program->driver; }
    KeyboardUser& keys() { return *m_keys; }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { m_keys->press(key, modifiers); }
    QString failure(const QString& what) const { return m_keys->failure(what); }
    void shot(const QString& name)
    {
        QVERIFY(settledGrab(d()).save(QDir(m_folder).filePath(name + QStringLiteral(".png")), "PNG"));
    }
    bool focusInside(const QString& objectName) const
    {
        QQuickItem* container = m_program->driver.find(objectName, true);
        return container && KeyboardUser::isInside(m_keys->focused(), container);
    }
    bool named(const QString& name) const { return m_keys->focused() && m_keys->focused()->objectName() == name; }
    void seen()
    {
        QString why;
        QVERIFY2(waitUntil([&] { return keys().focusSeen(&why); }, 5000), qPrintable(why));
    }
    static QString topPage() { return AppRouter::instance().top().page; }
    static QString playingTitle()
    {
        const QueueControl* queue = PlayerService::instance().queueController();
        return queue && queue->currentItem() ? queue->currentItem()->title : QString();
    }
    static QString titleOf(QQuickItem* tile)
    {
        QQuickItem* title = tile ? tile->findChild<QQuickItem*>(QStringLiteral("songTileTitle")) : nullptr;
        return textOf(title);
    }

    // A fresh start: the keys are on the first kind, and Tab goes round the sign-in page's own
    // controls, with the focus shown, never to the title bar's window buttons nor to the main
    // window hidden under the page.
    void tabStaysOnTheSignInPage()
    {
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("kindEntry_Subsonic"), 30000), qPrintable(failure("no kind took the keys")));
        const QStringList stops = keys().tabRound(40);
        QVERIFY2(!stops.isEmpty(), qPrintable(keys().problem()));
        QVERIFY2(stops.contains(QStringLiteral("addByQrCode")), qPrintable(stops.join(QStringLiteral(", "))));
        for (const QString& stop : stops)
            QVERIFY2(stop.startsWith(QLatin1String("kindEntry_")) || stop == QLatin1String("addByQrCode"),
                     qPrintable(QStringLiteral("Tab left the kinds for ") + stop));
        shot(QStringLiteral("01-sign-in"));
    }

    void signIn()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("kindEntry_") + m_server.kindEntry), qPrintable(keys().problem()));
        key(Qt::Key_Return);
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("hostFieldInput")), qPrintable(failure("the form took no keys")));
        JOURNEY_STEP(seen());
        for (const QString& text : {m_server.url, m_server.username, m_server.password}) {
            d().typeText(text);
            key(Qt::Key_Return);
        }
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("resultButton"), 30000),
                 qPrintable(failure(QStringLiteral("no sign-in result: ") + textOf(d().find(QStringLiteral("resultTitle"))))));
        JOURNEY_STEP(seen());
        shot(QStringLiteral("02-signed-in"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return !d().find(QStringLiteral("serverChooserLayer"), true); }, 10000),
                 "the sign-in page stayed over the window");
        // the keys rest where they are seen, on a control of the window
        JOURNEY_STEP(seen());
        QVERIFY2(!focusInside(QStringLiteral("signInPage")), qPrintable(failure("the keys stayed with the sign-in page")));
        const QString songs = QString::number(m_server.titles.size());
        QVERIFY2(waitUntil([&] {
                     const QString status = ShellContext::instance().sidebar().statusTooltip();
                     return status.endsWith(QStringLiteral(", ") + songs + QStringLiteral(" songs"))
                            || status.endsWith(QStringLiteral(", ") + songs + QStringLiteral(" 首歌曲"));
                 }, 120000),
                 qPrintable(ShellContext::instance().sidebar().statusTooltip()));
        shot(QStringLiteral("03-library"));
    }

    // Typed into the window's search box, Enter brings the keys to the first song found; from
    // the box again, Tab goes into the results; Down walks to the next song, Enter plays it.
    void searchAndPlayAResult()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("mainSearchBox")), qPrintable(keys().problem()));
        d().typeText(m_server.keyword);
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("SearchResultPage"); }, 10000), qPrintable(topPage()));
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("searchSongTile"), 30000), qPrintable(failure("no result took the keys")));
        JOURNEY_STEP(seen());
        // back in the box, Tab goes into what the search found (the sidebar comes after them)
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("mainSearchBox"), 10, true), qPrintable(keys().problem()));
        key(Qt::Key_Tab);
        QVERIFY2(focusInside(QStringLiteral("searchResultPage")), qPrintable(failure("Tab from the box passed the results")));
        JOURNEY_STEP(seen());
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("searchSongTile"), 10), qPrintable(keys().problem()));
        QQuickItem* first = keys().focused();
        key(Qt::Key_Down);
        QVERIFY2(keys().waitFocus([&](QQuickItem* item) { return item->objectName() == QLatin1String("searchSongTile") && item != first; }),
                 qPrintable(failure("Down did not reach the next song")));
        JOURNEY_STEP(seen());
        const QString title = titleOf(keys().focused());
        QVERIFY(!title.isEmpty());
        shot(QStringLiteral("04-results"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] {
                     PlayerBackend* player = PlayerService::instance().activePlayer();
                     return playingTitle() == title && player && player->isPlaying();
                 }, 30000),
                 qPrintable(QStringLiteral("%1 did not play; playing: %2").arg(title, playingTitle())));
        m_played = title;
        // a fresh profile opens the full-screen player with the song; it holds the keys, and
        // its close button gives them back to the song
        QVERIFY2(waitUntil([] { return FullScreenPlayerFlag::instance().isOpen(); }, 10000), "the full-screen player did not open");
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("fullScreenClose"), 10000), qPrintable(failure("the full-screen player took no keys")));
        shot(QStringLiteral("05-full-screen"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([] { return !FullScreenPlayerFlag::instance().isOpen(); }, 10000), "Enter on its close button left the full-screen player open");
        // the playing song keeps the keys: Space is the window's play and pause
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("searchSongTile"), 10000), qPrintable(failure("the keys did not come back to the song")));
        key(Qt::Key_Space);
        QVERIFY2(waitUntil([] { return !PlayerService::instance().activePlayer()->isPlaying(); }, 10000), "Space did not pause");
        key(Qt::Key_Space);
        QVERIFY2(waitUntil([] { return PlayerService::instance().activePlayer()->isPlaying(); }, 10000), "Space did not play again");
        shot(QStringLiteral("05-playing"));
    }

    // From the song round the whole window and back: the title bar, the search box, the sidebar,
    // the page, the player bar, each stop shown, never a window button.
    void tabGoesRoundTheWindow()
    {
        const QStringList stops = keys().tabRound(120);
        QVERIFY2(!stops.isEmpty(), qPrintable(keys().problem()));
        for (const char* wanted : {"reconnectButton", "settingsButton", "mainSearchBox", "sidebarList", "queueButton",
                                   "playPauseButton", "searchSongTile"})
            QVERIFY2(stops.contains(QString::fromLatin1(wanted)),
                     qPrintable(QStringLiteral("Tab never reached %1: %2").arg(QString::fromLatin1(wanted), stops.join(QStringLiteral(", ")))));
    }

    // The queue opens on the playing song; Tab stays in the panel; Escape closes it and gives
    // the keys back to the button that opened it.
    void openTheQueue()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("queueButton")), qPrintable(keys().problem()));
        // Ctrl and the arrows are the window's also on a button: the volume steps
        const double volume = GlobalSettings::instance().player.volume;
        key(Qt::Key_Down, Qt::ControlModifier);
        QVERIFY2(qAbs(GlobalSettings::instance().player.volume - (volume - 0.1)) < 0.001,
                 qPrintable(QStringLiteral("volume %1 after %2").arg(GlobalSettings::instance().player.volume).arg(volume)));
        key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(GlobalSettings::instance().player.volume, volume);
        QVERIFY(!d().find(QStringLiteral("playQueuePanel"), true));
        key(Qt::Key_Return);
        QVERIFY2(keys().waitFocus([&](QQuickItem*) { return focusInside(QStringLiteral("playQueuePanel")); }),
                 qPrintable(failure("the queue took no keys")));
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("queueRow")), qPrintable(failure("the queue's keys are not on a song")));
        JOURNEY_STEP(seen());
        QCOMPARE(textOf(keys().focused()->findChild<QQuickItem*>(QStringLiteral("queueRowTitle"))), m_played);
        const QStringList stops = keys().tabRound(20);
        QVERIFY2(!stops.isEmpty(), qPrintable(keys().problem()));
        QVERIFY2(focusInside(QStringLiteral("playQueuePanel")), qPrintable(failure("Tab left the queue")));
        shot(QStringLiteral("06-queue"));
        key(Qt::Key_Escape);
        QVERIFY2(waitUntil([&] { return !d().find(QStringLiteral("playQueuePanel"), true); }, 10000), "Escape left the queue open");
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("queueButton")), qPrintable(failure("the keys did not come back")));
        JOURNEY_STEP(seen());
    }

    // The sidebar's playlist menu opens from the keyboard, each entry whole, and Escape closes it.
    void openThePlaylistMenu()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("playlistMenuButton")), qPrintable(keys().problem()));
        key(Qt::Key_Return);
        QObject* menu = m_program->window()->findChild<QObject*>(QStringLiteral("playlistMenu"));
        QVERIFY(menu);
        QVERIFY2(waitUntil([&] { return menu->property("opened").toBool(); }, 10000), "the playlist menu did not open");
        const QList<QQuickItem*> entries = d().findAll(QStringLiteral("playlistMenuItem_sync"), true);
        QVERIFY(!entries.isEmpty());
        QQuickItem* sync = entries.first();
        QVERIFY2(sync->implicitWidth() <= sync->width() + 0.5,
                 qPrintable(QStringLiteral("the entry needs %1, has %2").arg(sync->implicitWidth()).arg(sync->width())));
        shot(QStringLiteral("06-playlist-menu"));
        key(Qt::Key_Escape);
        QVERIFY2(waitUntil([&] { return !menu->property("opened").toBool(); }, 10000), "Escape left the menu open");
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("playlistMenuButton")), qPrintable(failure("the keys did not come back")));
        JOURNEY_STEP(seen());
    }

    // The menu key on a song opens its menu with the keys on its first action.
    void openASongMenu()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("searchSongTile")), qPrintable(keys().problem()));
        QQuickItem* tile = keys().focused();
        key(Qt::Key_Menu);
        QVERIFY2(keys().waitFocus([&](QQuickItem*) { return focusInside(QStringLiteral("songDetailPanel")); }),
                 qPrintable(failure("the song menu took no keys")));
        JOURNEY_STEP(seen());
        const QString first = keys().focusedName();
        key(Qt::Key_Tab);
        // one step, to the next action
        QVERIFY2(keys().focusedName() != first && keys().focused()->objectName().startsWith(QLatin1String("songMenu")),
                 qPrintable(failure(QStringLiteral("Tab from ") + first)));
        QVERIFY2(focusInside(QStringLiteral("songDetailPanel")), qPrintable(failure("Tab left the song menu")));
        JOURNEY_STEP(seen());
        shot(QStringLiteral("07-song-menu"));
        key(Qt::Key_Escape);
        QVERIFY2(waitUntil([&] { return !d().find(QStringLiteral("songDetailPanel"), true); }, 10000), "Escape left the menu open");
        QVERIFY2(keys().waitFocus([&](QQuickItem* item) { return item == tile; }), qPrintable(failure("the keys did not come back to the song")));
        JOURNEY_STEP(seen());
    }

    // Up from the first song goes to the albums; Right walks them, Enter opens one (the one
    // without a cover picture), Alt+Left comes back to it.
    void openAnAlbumWithoutACover()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("searchSongTile")), qPrintable(keys().problem()));
        for (int i = 0; i < 10 && !named(QStringLiteral("albumCard")); ++i)
            key(Qt::Key_Up);
        QVERIFY2(named(QStringLiteral("albumCard")), qPrintable(failure("Up did not reach the albums")));
        for (int i = 0; i < 5 && keys().focused()->property("title").toString() != m_server.albumTitle; ++i)
            key(Qt::Key_Right);
        QCOMPARE(keys().focused()->property("title").toString(), m_server.albumTitle);
        JOURNEY_STEP(seen());
        QQuickItem* card = keys().focused();
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("SongsRoutePage"); }, 10000), qPrintable(topPage()));
        QVERIFY2(waitUntil([&] { return d().find(QStringLiteral("songTileTitle"), true) != nullptr; }, 20000), "the album shows no song");
        settledGrab(d());
        shot(QStringLiteral("08-album"));
        key(Qt::Key_Left, Qt::AltModifier);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("SearchResultPage"); }, 10000), qPrintable(topPage()));
        QVERIFY2(keys().waitFocus([&](QQuickItem* item) { return item == card; }), qPrintable(failure("back, the keys are not on the album")));
        JOURNEY_STEP(seen());
    }

    // The title bar's Settings opens the settings with the keys on them; Alt+Left goes back to
    // the search, on the control that had the keys last, and again to the first page.
    void openTheSettingsAndGoBack()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("settingsButton"), 80, true), qPrintable(keys().problem()));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("SettingsHomePage"); }, 10000), qPrintable(topPage()));
        QVERIFY2(keys().waitFocus([&](QQuickItem*) { return focusInside(QStringLiteral("settingsHomePage")); }),
                 qPrintable(failure("the settings took no keys")));
        JOURNEY_STEP(seen());
        key(Qt::Key_Down);
        JOURNEY_STEP(seen());
        shot(QStringLiteral("09-settings"));
        key(Qt::Key_Left, Qt::AltModifier);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("SearchResultPage"); }, 10000), qPrintable(topPage()));
        // on what held them last there (Shift+Tab passed the artist on its way to Settings)
        QVERIFY2(keys().waitFocusNamed(QStringLiteral("artistCard")), qPrintable(failure("back on the search, the keys are elsewhere")));
        JOURNEY_STEP(seen());
        key(Qt::Key_Left, Qt::AltModifier);
        QVERIFY2(waitUntil([&] { return AppRouter::instance().depth() == 1; }, 10000), qPrintable(topPage()));
        JOURNEY_STEP(seen());
        shot(QStringLiteral("10-back-home"));
    }

    // "Add" on the library page opens the sign-in page with Cancel among its stops. Escape,
    // Backspace and Alt+Left leave the form for the kinds without touching the pages under
    // the sign-in page; Escape on the kinds cancels.
    void addServerPageGoesBack()
    {
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("libraryStatusButton")), qPrintable(keys().problem()));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return topPage() == QLatin1String("LibraryDetailPage"); }, 10000), qPrintable(topPage()));
        QVERIFY2(keys().tabUntilNamed(QStringLiteral("libraryAddButton")), qPrintable(keys().problem()));
        key(Qt::Key_Return);
        QVERIFY2(keys().waitFocus([&](QQuickItem*) { return focusInside(QStringLiteral("signInPage")); }),
                 qPrintable(failure("the sign-in page took no keys")));
        const int depth = AppRouter::instance().depth();
        const QStringList stops = keys().tabRound(40);
        QVERIFY2(!stops.isEmpty(), qPrintable(keys().problem()));
        QVERIFY2(stops.contains(QStringLiteral("signInCancel")), qPrintable(stops.join(QStringLiteral(", "))));
        // the window under the page is out of the keys' reach
        for (const QString& stop : stops)
            QVERIFY2(stop.startsWith(QLatin1String("kindEntry_")) || stop == QLatin1String("addByQrCode") || stop == QLatin1String("signInCancel"),
                     qPrintable(QStringLiteral("Tab left the sign-in page for ") + stop));
        shot(QStringLiteral("11-add-server"));
        const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> ways{
            {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier}};
        for (const auto& [back, modifiers] : ways) {
            QVERIFY2(keys().tabUntilNamed(QStringLiteral("kindEntry_Subsonic")), qPrintable(keys().problem()));
            key(Qt::Key_Return);
            QVERIFY2(keys().waitFocusNamed(QStringLiteral("hostFieldInput")), qPrintable(failure("the form took no keys")));
            // Backspace is the text's own in a field
            if (back == Qt::Key_Backspace)
                QVERIFY2(keys().tabUntilNamed(QStringLiteral("loginButton")), qPrintable(keys().problem()));
            key(back, modifiers);
            QVERIFY2(keys().waitFocus([](QQuickItem* item) { return item->objectName().startsWith(QLatin1String("kindEntry_")); }),
                     qPrintable(failure(QStringLiteral("key %1 did not go back to the kinds").arg(back))));
            JOURNEY_STEP(seen());
            QCOMPARE(AppRouter::instance().depth(), depth);
        }
        key(Qt::Key_Escape);
        QVERIFY2(waitUntil([&] { return !d().find(QStringLiteral("serverChooserLayer"), true); }, 10000), "Escape did not cancel");
        QCOMPARE(topPage(), QStringLiteral("LibraryDetailPage"));
        JOURNEY_STEP(seen());
        shot(QStringLiteral("12-cancelled"));
    }

    QString m_folder;
    bool m_dark;
    QSize m_size;
    JourneyServer m_server;
    std::unique_ptr<ProgramInProcess> m_program;
    std::unique_ptr<KeyboardUser> m_keys;
    std::unique_ptr<QmlProblems> m_problems;
    QString m_played;
};

class TestKeyboardJourney : public QObject {
    Q_OBJECT

private slots:
    void keyboardOnlyFromAFreshProfile_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("light en small") << "light" << "en_US.UTF-8" << QSize(1000, 600);
        QTest::newRow("dark zh large") << "dark" << "zh_CN.UTF-8" << QSize(1920, 1080);
        QTest::newRow("dark en small") << "dark" << "en_US.UTF-8" << QSize(1000, 600);
        QTest::newRow("light zh large") << "light" << "zh_CN.UTF-8" << QSize(1920, 1080);
    }
    void keyboardOnlyFromAFreshProfile()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, true, 40},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Café Noir"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2019, true, 40},
            {QStringLiteral("A/Two/01.mp3"), QStringLiteral("晨光"), QStringLiteral("Ann"), QStringLiteral("二"), 1, 2021, false, 40},
            {QStringLiteral("B/Three/01.mp3"), QStringLiteral("Third Light"), QStringLiteral("Bo"), QStringLiteral("Three"), 1, 2021, true, 40},
        };
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), QStringLiteral("secret pass")), qPrintable(supysonic.error()));
        QStringList titles;
        for (const auto& track : tracks)
            titles << track.title;
        JourneyServer server = JourneyServer::subsonic(supysonic.baseUrl(), QStringLiteral("ann"), QStringLiteral("secret pass"), titles);
        server.keyword = QStringLiteral("Ann");
        server.albumTitle = QStringLiteral("二");  // without a cover picture
        const QString shape = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString failed = runFreshJourney(server, language, QStringLiteral("keyboard-%1-%2-%3").arg(theme, language.left(2), shape),
                                               kRunArgument, {theme, shape});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

int main(int argc, char** argv)
{
    // The program's own names, so every start has the program's profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    if (argc >= 5 && QString::fromLocal8Bit(argv[1]) == kRunArgument) {
        QApplication app(argc, argv);
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(QLatin1Char('x'));
        KeyboardJourneyRun run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]) == QLatin1String("dark"),
                               QSize(size.value(0).toInt(), size.value(1).toInt()));
        char* runArguments[] = {argv[0]};
        return QTest::qExec(&run, 1, runArguments);
    }
    QGuiApplication app(argc, argv);
    TestKeyboardJourney test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboard_journey.moc"
