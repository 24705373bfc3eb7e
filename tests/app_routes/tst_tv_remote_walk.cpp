// Every page of the TV layout that a remote reaches, reached with the remote's keys alone
// (arrows, select, Back) in the program's own window, over a library synced from a real
// Subsonic server: from the shell's tabs into each page, its rows taking the focus and showing
// it, and Back to the place the trip started from. The TV layout runs in a process of its own
// (this binary again); the server runs here.
#include "layout_runner.h"
#include "walk_program.h"

#include "app/router/app_router.h"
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
