// A new user's way into the TV layout and through it, with the keyboard alone, in the program's
// own window at 1920x1080: a long press of Enter on the sign-in page switches the layout; the
// sign-in to supysonic; the Libraries tab, a library's songs in the side pane, one played; the
// album and the artist from the song's card; the theme's colour changed in Settings; and the
// switch back to the desktop layout. Each look (theme and language) is a process of its own (the
// program's objects are one per process); the server runs here. A picture of every step stays
// in the build folder's journey-shots/tv-<look>.
#include "journey_process.h"
#include "journey_server.h"
#include "journey_steps.h"
#include "program_in_process.h"

#include "app/flags/app_flags.h"
#include "app/router/app_router.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/theme/app_theme.h"
#include "base/logging.h"
#include "integration_supysonic/supysonic_server.h"
#include "pages/server_setup/tv_mode_switch.h"
#include "player/player_service.h"
#include "player/queue_control.h"
#include "settings/global_settings.h"
#include "support/profile_writer.h"
#include "support/run_task.h"
#include "support/tv_remote.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// Decides which of two roles the executable takes. The test passes it to runFreshJourney(), and
// main() compares argv[1] with it to become one run of the program instead of the test that starts
// the runs.
const QString kRunArgument = QStringLiteral("--tv-journey-run");

} // namespace

// One run of the program, driven with the keys.
class TvJourneyRun : public QObject {
    Q_OBJECT
public:
    // The folder serves both ways: server.json is read from it and the pictures are written to it.
    TvJourneyRun(QString folder, bool dark) : m_folder(std::move(folder)), m_dark(dark) {}

private slots:
    void initTestCase()
    {
        // An empty url counts as nothing read, so the run stops here, before the program is
        // started.
        m_server = readJourneyServer(m_folder);
        QVERIFY2(!m_server.url.isEmpty(), "no server.json in the run folder");
        m_program = startInTheme(m_dark);
        QVERIFY2(m_program, "the main window did not show");
        // The remote is built on the program's driver, so it can only be made once the program has
        // started.
        m_remote = std::make_unique<TvRemote>(m_program->driver);
        m_program->window()->resize(1920, 1080);
        // The window system may apply a resize later, so the steps wait until the window reports
        // the new width.
        QVERIFY(waitUntil([&] { return m_program->window()->width() == 1920; }));
    }
    // Ends the program while the QApplication in main() is still alive. The reset does nothing if
    // the program never started.
    void cleanupTestCase() { m_program.reset(); }

    // The steps share one slot because each begins on the page and the focus the one before it
    // left. As separate slots, Qt Test would go on to the later ones after a failure. A QVERIFY
    // returns only from the function it stands in, so the steps are called through JOURNEY_STEP
    // and not directly.
    void journey()
    {
        // the window as the failed step left it
        auto onFailure = qScopeGuard([this] {
            // The guard runs on every way out of journey(), the early return of a failed step and
            // the normal end alike, so it has to ask whether the test failed.
            if (QTest::currentTestFailed())
                keepWhatFailed(d(), m_folder);
        });
        JOURNEY_STEP(longPressSwitchesToTv());
        JOURNEY_STEP(signInWithTheKeys());
        JOURNEY_STEP(songsInTheSidePane());
        JOURNEY_STEP(playARow());
        JOURNEY_STEP(albumAndArtistFromTheCard());
        JOURNEY_STEP(themeColourInSettings());
        JOURNEY_STEP(backToTheDesktopLayout());
    }

private:
    WindowDriver& d() { return m_program->driver; }

    QString focused() const { return m_remote->focused(); }
    QString failure(const QString& what) const { return m_remote->failure(what); }
    bool waitFocus(const QString& name, int timeoutMs = 20000) { return m_remote->waitFocus(name, timeoutMs); }
    void key(Qt::Key key) { m_remote->press(key); }
    // The number at the start of each name keeps the pictures sorted in the order of the journey.
    void shot(const QString& name)
    {
        QVERIFY(settledGrab(d()).save(QDir(m_folder).filePath(name + QStringLiteral(".png")), "PNG"));
    }
    static QString tvPage() { return TvRemote::page(); }
    // Also false when no tab bar is found, so a caller can't tell a missing bar from another tab.
    bool onTab(int index)
    {
        QQuickItem* bar = d().find(QStringLiteral("tvTabBar"), true);
        return bar && bar->property("currentIndex").toInt() == index;
    }
    // The indexes used here are 0 for the Playing tab, 1 for Discover, 2 for Libraries and 4 for
    // the settings. The QVERIFY2 is inside this helper, so steps call it through JOURNEY_STEP to
    // stop when the tab is not reached.
    void goToTab(int index) { QVERIFY2(m_remote->toTab(index), qPrintable(failure(QStringLiteral("tab %1 not reached").arg(index)))); }

    void longPressSwitchesToTv()
    {
        QVERIFY2(waitUntil([&] { return WindowDriver::inSight(d().find(QStringLiteral("kindEntry_Subsonic"), true)); }, 30000),
                 "the sign-in page did not show its kinds");
        // the page is the keyboard's at once, its first kind shown focused
        QVERIFY2(waitFocus(QStringLiteral("kindEntry_Subsonic")), qPrintable(failure("no kind took the focus")));
        // Having the keyboard focus and showing it are two things: waitFocus() covers the first,
        // this property the second.
        QVERIFY(d().get(QStringLiteral("kindEntry_Subsonic"))->property("focusMark").toBool());
        shot(QStringLiteral("01-sign-in"));
        // value() gives a null pointer when the property is missing or holds another type, hence
        // the check on the next line.
        auto* tvSwitch = d().get(QStringLiteral("serverKindList"))->property("tvSwitch").value<TvModeSwitch*>();
        QVERIFY(tvSwitch);
        QVERIFY(waitUntil([&] { return !tvSwitch->isTvDevice(); }));
        // the press is timed on the switch's clock, driven here
        qint64 now = 0;
        // The lambda refers to a local variable, so the switch must get another clock before this
        // function returns. No QVERIFY stands between the two setClock() calls, as an early return
        // there would leave the switch reading a dead variable.
        tvSwitch->setClock([&now] { return now; });
        // Press and release are sent separately, not through key(), so that the clock can move on
        // between them.
        QTest::keyPress(m_program->window(), Qt::Key_Return);
        // The clock counts in microseconds, as the one put back below does by multiplying
        // milliseconds by 1000. This step is 1.5 seconds, and the test doesn't have to wait for
        // it.
        now += 1'500'000;
        QTest::keyRelease(m_program->window(), Qt::Key_Return);
        processEvents(50);
        tvSwitch->setClock([] { return QDateTime::currentMSecsSinceEpoch() * 1000; });
        // The mode is kept in three places that have to agree after the switch: the app's flags,
        // the settings and the router.
        QVERIFY(AppFlags::instance().tvMode());
        QVERIFY(GlobalSettings::instance().personalization.tvMode);
        QVERIFY(AppRouter::instance().tvMode());
        shot(QStringLiteral("02-tv-layout-on"));
    }

    // Starts with the focus still on the kind, which also shows that the long press did not choose
    // it. Ends on Discover with the first tile focused and the library's albums in sight.
    void signInWithTheKeys()
    {
        // a short Enter chooses the kind
        QCOMPARE(focused(), QStringLiteral("kindEntry_Subsonic"));
        key(Qt::Key_Return);
        QVERIFY2(waitFocus(QStringLiteral("hostFieldInput")), qPrintable(failure("the form took no focus")));
        // The texts must come in the order of the form's fields. It starts in the host field;
        // Enter after the url and after the name moves on to the next field, and Enter after the
        // password submits the form.
        for (const QString& text : {m_server.url, m_server.username, m_server.password}) {
            d().typeText(text);
            key(Qt::Key_Return);
        }
        // Waits for the button to have a text, not just to exist. On a timeout the message
        // includes the result's title, which can say why the sign-in failed.
        QVERIFY2(waitUntil([&] { return textOf(d().find(QStringLiteral("resultButton"), true)).length() > 0; }, 30000),
                 qPrintable(failure(QStringLiteral("no sign-in result: ") + textOf(d().find(QStringLiteral("resultTitle"))))));
        shot(QStringLiteral("03-signed-in"));
        QVERIFY2(waitFocus(QStringLiteral("resultButton")), qPrintable(failure("the result's button took no focus")));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return !d().find(QStringLiteral("serverChooserLayer"), true); }, 10000),
                 "the sign-in page stayed over the window");
        // "/" is the TV shell now, on Discover
        QVERIFY2(waitUntil([&] { return d().find(QStringLiteral("tvShell"), true) != nullptr; }, 20000), qPrintable(tvPage()));
        QVERIFY(onTab(1));
        // the remote's keys are on the first tile, which shows it, and the arrows move from it
        QVERIFY2(waitFocus(QStringLiteral("tvHomeTile_0")), qPrintable(failure("Discover took no focus")));
        QVERIFY(d().get(QStringLiteral("tvHomeTile_0"))->property("focused").toBool());
        // Right and then Left bring the focus back to the first tile, so the move leaves the page
        // as it was.
        key(Qt::Key_Right);
        QCOMPARE(focused(), QStringLiteral("tvHomeTile_1"));
        key(Qt::Key_Left);
        QCOMPARE(focused(), QStringLiteral("tvHomeTile_0"));
        // the library has synced once Discover shows its albums
        QVERIFY2(waitUntil([&] { return d().textInSight(QStringLiteral("One")) && d().textInSight(QStringLiteral("Two")); }, 120000),
                 "Discover never showed the library's albums");
        shot(QStringLiteral("04-discover"));
    }

    void songsInTheSidePane()
    {
        JOURNEY_STEP(goToTab(2));
        key(Qt::Key_Down);
        // the Libraries tab opens on its Songs
        QVERIFY2(waitFocus(QStringLiteral("tvMenuItem_1")), qPrintable(failure("the Libraries menu took no focus")));
        key(Qt::Key_Right);
        QStringList expected = m_server.titles;
        expected.sort();
        // Three things must hold at once: the pane is there, its first row has the focus, and that
        // row lies inside the pane. Without the last, a song row elsewhere in the window would
        // pass too.
        QVERIFY2(waitUntil([&] {
                     QQuickItem* pane = d().find(QStringLiteral("tvLibrariesPane_1"), true);
                     QQuickItem* row = d().find(QStringLiteral("tvSongRow_0"), true);
                     return pane && row && row->hasActiveFocus() && isInside(row, pane);
                 }, 60000),
                 qPrintable(failure("the songs pane showed no focused row")));
        // the embedded list: its side panel with the two play buttons, no title
        QVERIFY(WindowDriver::inSight(d().find(QStringLiteral("tvSongListSidePanel"), true)));
        QVERIFY(WindowDriver::inSight(d().find(QStringLiteral("tvSidePlayAll"), true)));
        // Up at the top of an embedded list does nothing
        key(Qt::Key_Up);
        QCOMPARE(focused(), QStringLiteral("tvSongRow_0"));
        // Leaves the focus on the second row, which is the song playARow() plays.
        key(Qt::Key_Down);
        QCOMPARE(focused(), QStringLiteral("tvSongRow_1"));
        shot(QStringLiteral("05-libraries-songs"));
    }

    void playARow()
    {
        // The title is read from the focused row, so the step doesn't depend on the order in which
        // the songs are listed.
        QQuickItem* row = m_program->window()->activeFocusItem();
        const QString title = textOf(row ? row->findChild<QQuickItem*>(QStringLiteral("songTileTitle")) : nullptr);
        QVERIFY2(!title.isEmpty(), "the focused row has no title");
        // select acts when it is let go
        QTest::keyPress(m_program->window(), Qt::Key_Return);
        processEvents(100);
        PlayerService& player = PlayerService::instance();
        // Checked while the key is still down. No queue, an empty queue and another song each
        // count as not started; only the row's own title would mean that the press had already
        // acted.
        QVERIFY(!player.queueController() || !player.queueController()->currentItem()
                || player.queueController()->currentItem()->title != title);
        QTest::keyRelease(m_program->window(), Qt::Key_Return);
        // The queue controller is fetched again on each try, because there may be none until
        // playback starts. The title alone is not enough: the player must also report that it is
        // playing.
        QVERIFY2(waitUntil([&] {
                     const QueueControl* queue = player.queueController();
                     return queue && queue->currentItem() && queue->currentItem()->title == title && player.activePlayer()
                            && player.activePlayer()->isPlaying();
                 }, 30000),
                 qPrintable(QStringLiteral("%1 did not play").arg(title)));
        // Kept for albumAndArtistFromTheCard(), which looks for this title on the Playing tab.
        m_played = title;
        // the desktop's full-screen player never comes over the TV shell
        processEvents(400);
        // Something that must not appear can't be waited for, so events are processed for a while
        // before this look. Both a player that was never created and one that is hidden will do.
        QQuickItem* desktopPlayer = d().find(QStringLiteral("fullScreenPlayer"));
        QVERIFY(!desktopPlayer || !desktopPlayer->isVisible());
        QVERIFY(!FullScreenPlayerFlag::instance().isOpen());
        shot(QStringLiteral("06-playing-in-the-pane"));
    }

    void albumAndArtistFromTheCard()
    {
        JOURNEY_STEP(goToTab(0));
        QVERIFY2(waitUntil([&] {
                     QQuickItem* title = d().find(QStringLiteral("tvSongCardTitle"), true);
                     return title && textOf(title) == m_played;
                 }, 20000),
                 "the Playing tab does not show the song played");
        key(Qt::Key_Down);
        // the controls first, the card's album link above them, its artist link above that
        QVERIFY2(waitFocus(QStringLiteral("tvPlayPauseButton")), qPrintable(failure("Down from the tab bar did not reach the controls")));
        QVERIFY2(m_remote->pressUntilFocus(Qt::Key_Up, QStringLiteral("tvSongCardAlbum"), 5),
                 qPrintable(failure("Up did not reach the card's album")));
        shot(QStringLiteral("07-playing-tab"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvSongListPage"); }, 20000), qPrintable(tvPage()));
        // The page can be open before its songs have loaded, so the first row is waited for
        // separately.
        QVERIFY2(waitUntil([&] { return d().find(QStringLiteral("tvSongRow_0"), true) != nullptr; }, 20000),
                 "the album's songs did not show");
        shot(QStringLiteral("08-album-from-the-card"));
        key(Qt::Key_Back);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvShell"); }, 10000), qPrintable(tvPage()));
        // The focus may come back later than the page does. It has to be on the album link again,
        // since the next Up starts from there to reach the artist.
        QVERIFY2(waitUntil([&] { return focused() == QLatin1String("tvSongCardAlbum"); }, 10000),
                 qPrintable(failure("Back did not return to the card")));
        key(Qt::Key_Up);
        QCOMPARE(focused(), QStringLiteral("tvSongCardArtist"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvArtistInfoPage"); }, 20000), qPrintable(tvPage()));
        QVERIFY2(waitFocus(QStringLiteral("tvArtistTab_0")), qPrintable(failure("the artist page took no focus")));
        // Down into the albums: a cover tile a remote can pick
        QVERIFY2(waitUntil([&] { return d().find(QStringLiteral("tvArtistAlbum_0"), true) != nullptr; }, 20000),
                 "the artist's albums did not show");
        key(Qt::Key_Down);
        QVERIFY2(waitFocus(QStringLiteral("tvArtistAlbum_0")), qPrintable(failure("no album tile took the focus")));
        shot(QStringLiteral("09-artist-from-the-card"));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvSongListPage"); }, 20000), qPrintable(tvPage()));
        // Two Backs undo the two pages opened from the shell: from the album's songs to the artist
        // page, then from there to the shell.
        key(Qt::Key_Back);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvArtistInfoPage"); }, 10000), qPrintable(tvPage()));
        QVERIFY2(waitFocus(QStringLiteral("tvArtistAlbum_0"), 10000), qPrintable(failure("Back did not return to the album tile")));
        key(Qt::Key_Back);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvShell"); }, 10000), qPrintable(tvPage()));
    }

    void themeColourInSettings()
    {
        JOURNEY_STEP(goToTab(4));
        key(Qt::Key_Down);
        QVERIFY2(waitFocus(QStringLiteral("offlineModeTile")), qPrintable(failure("the settings took no focus")));
        shot(QStringLiteral("10-settings"));
        QVERIFY2(m_remote->pressUntilFocus(Qt::Key_Down, QStringLiteral("themeTile")), qPrintable(failure("no themeTile below")));
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("ThemeSettingsPage"); }, 10000), qPrintable(tvPage()));
        QVERIFY2(waitFocus(QStringLiteral("primaryColorTile")), qPrintable(failure("the theme page took no focus")));
        // Taken before the menu opens, as the test knows no colour by value and only looks for a
        // change from this one.
        const QColor before = AppTheme::instance().themeColor();
        key(Qt::Key_Return);
        // a menu is a popup, not an item of the window's tree
        QVERIFY2(waitUntil([&] {
                     const QObject* menu = m_program->window()->findChild<QObject*>(QStringLiteral("primaryColorTileMenu"));
                     return menu && menu->property("opened").toBool();
                 }, 10000),
                 "the colour menu did not open");
        // The entry reached must differ from the colour already set; otherwise the wait below
        // would see no change and fail.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return AppTheme::instance().themeColor() != before; }, 10000), "the colour stayed");
        shot(QStringLiteral("11-theme-colour"));
        key(Qt::Key_Back);
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("TvShell"); }, 10000), qPrintable(tvPage()));
        // backToTheDesktopLayout() goes on downwards from this row, so the focus has to be back on
        // it.
        QVERIFY2(waitFocus(QStringLiteral("themeTile")), qPrintable(failure("Back did not return to the Theme row")));
    }

    void backToTheDesktopLayout()
    {
        QVERIFY2(m_remote->pressUntilFocus(Qt::Key_Down, QStringLiteral("layoutTile")), qPrintable(failure("no layoutTile below")));
        shot(QStringLiteral("12-layout-entry"));
        key(Qt::Key_Return);
        // The page's name shows that the router has left the TV shell; the two checks after it
        // cover the flag and the setting that the long press turned on.
        QVERIFY2(waitUntil([&] { return tvPage() == QLatin1String("HomePage"); }, 20000), qPrintable(tvPage()));
        QVERIFY(!AppFlags::instance().tvMode());
        QVERIFY(!GlobalSettings::instance().personalization.tvMode);
        QVERIFY(waitUntil([&] { return WindowDriver::inSight(d().find(QStringLiteral("shellSidebar"), true)); }, 10000));
        shot(QStringLiteral("13-desktop-again"));
        // The song from playARow() may still be playing. It is paused before cleanupTestCase()
        // takes the program down.
        test::runTask(PlayerService::instance().activePlayer()->pause());
    }

    QString m_folder;
    bool m_dark;
    JourneyServer m_server;
    std::unique_ptr<ProgramInProcess> m_program;
    std::unique_ptr<TvRemote> m_remote;
    QString m_played;
};

// The side that starts the runs. It holds no window of its own: each row starts a server, hands
// its address and login to a new process and reports what that process says went wrong.
class TestTvJourney : public QObject {
    Q_OBJECT

private slots:
    // Covers both themes in both languages, one process for each row.
    void keyboardOnlyFromAFreshProfile_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        QTest::newRow("light en") << "light" << "en_US.UTF-8";
        QTest::newRow("dark zh") << "dark" << "zh_CN.UTF-8";
        QTest::newRow("dark en") << "dark" << "en_US.UTF-8";
        QTest::newRow("light zh") << "light" << "zh_CN.UTF-8";
    }
    void keyboardOnlyFromAFreshProfile()
    {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        // Two albums by two artists. The album names are the ones signInWithTheKeys() waits for on
        // Discover, so a change here needs one there.
        const QList<SupysonicServer::Track> tracks{
            {QStringLiteral("A/One/01.mp3"), QStringLiteral("Morning Tide"), QStringLiteral("Ann"), QStringLiteral("One"), 1, 2019, true, 40},
            {QStringLiteral("A/One/02.mp3"), QStringLiteral("Café Noir"), QStringLiteral("Ann"), QStringLiteral("One"), 2, 2019, true, 40},
            {QStringLiteral("B/Two/01.mp3"), QStringLiteral("Third Light"), QStringLiteral("Bo"), QStringLiteral("Two"), 1, 2021, true, 40},
        };
        // A local object, so the server lives until this row is done and the next row gets a fresh
        // one.
        SupysonicServer supysonic;
        QVERIFY2(supysonic.start(tracks, QStringLiteral("ann"), QStringLiteral("secret pass")), qPrintable(supysonic.error()));
        QStringList titles;
        for (const auto& track : tracks)
            titles << track.title;
        const JourneyServer server = JourneyServer::subsonic(supysonic.baseUrl(), QStringLiteral("ann"), QStringLiteral("secret pass"), titles);
        // The first two letters of the language go into the run's name: light with en_US.UTF-8
        // gives tv-light-en. The theme is passed on as the argument main() reads from argv[3]. An
        // empty result means the run passed.
        const QString failed = runFreshJourney(server, language, QStringLiteral("tv-") + theme + QLatin1Char('-') + language.left(2),
                                               kRunArgument, {theme});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

int main(int argc, char** argv)
{
    // The program's own names, so every start has the program's profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    // A run needs four arguments: the program, kRunArgument, the folder and the theme. With fewer,
    // or with another first argument, the process is the test itself.
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == kRunArgument) {
        QApplication app(argc, argv);
        // Any theme other than dark gives the light one.
        TvJourneyRun run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]) == QLatin1String("dark"));
        // Qt Test gets the program's name alone, because it would take the folder and the theme
        // for names of test functions.
        char* runArguments[] = {argv[0]};
        return QTest::qExec(&run, 1, runArguments);
    }
    QGuiApplication app(argc, argv);
    // Here the arguments go through unchanged, so Qt Test's own options and row names work as
    // usual.
    TestTvJourney test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tv_journey.moc"
