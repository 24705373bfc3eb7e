/*
 * Shows start-up problems over the app's QML layers in a test window and checks what the user can
 * read and click. One test runs over a table of problem text, language and theme; the other
 * follows the settings problem from its list of libraries into the server setup and on to the
 * sign-in page. Both put the card up with showStartupError and then look its items up by name.
 * Locale and theme are process-wide, so cleanup resets them between rows.
 */
#include "app/startup/startup_error.h"
#include "app/startup/startup_problem.h"
#include "app/models/server_setup_model.h"
#include "app/shell/shell_context.h"
#include "app/theme/app_theme.h"
#include "database/song_store.h"
#include "pages/server_setup/sign_in_page_controller.h"
#include "support/database_fixture.h"
#include "support/queue_songs.h"
#include "model/app_localizations.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QDir>
#include <QLocale>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

// The message a start-up or database problem puts over the window: its title and advice in the
// user's language, wrapped inside a card that fits the window, the program's own words below,
// and a close button only where the program can go on behind it.
class TestStartupProblemView : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each row as well as after each test function, also when a check has
    // failed and returned early, so a "zh dark" row cannot leak into the English texts expected
    // later.
    void cleanup()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        AppTheme::instance().setThemeMode(AppTheme::Mode::light);
    }

    // Four problems in two languages and two themes make 16 rows. The _data suffix ties the table
    // to the test below.
    void messagesAreReadableAndWrapped_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("closable");
        const QString file = QStringLiteral("/home/ann/.local/share/Velorin/velorin.db");
        // A problem text is one of the kDatabase constants followed by free detail. The file paths
        // used as detail contain no spaces, so a label that broke only at spaces could run past
        // its own width.
        const QString readOnly = kDatabaseNotWritable
            + QStringLiteral("attempt to write a readonly database (8) while storing 500 songs of the library sync");
        const QString damaged = kDatabaseDamaged + QStringLiteral("database disk image is malformed\n") + file;
        const QString newer = kDatabaseNewer + QStringLiteral("version 25; this program reads up to version 19\n") + file;
        const QString settings = settingsSetAsideProblem(QStringLiteral("/home/ann/.local/share/Velorin/preferences.json.broken-20261216-235959-123"));
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("read-only en %s", theme) << readOnly << "en" << dark << "Your library cannot be saved" << true;
            QTest::addRow("read-only zh %s", theme) << readOnly << "zh" << dark << "音乐库无法保存" << true;
            QTest::addRow("damaged en %s", theme) << damaged << "en" << dark << "The library database is damaged" << false;
            QTest::addRow("damaged zh %s", theme) << damaged << "zh" << dark << "音乐库数据库已损坏" << false;
            QTest::addRow("newer en %s", theme) << newer << "en" << dark << "This library was made by a newer Velorin" << false;
            QTest::addRow("newer zh %s", theme) << newer << "zh" << dark << "此音乐库来自更新版本的 Velorin" << false;
            QTest::addRow("settings en %s", theme) << settings << "en" << dark << "Your settings could not be read" << true;
            QTest::addRow("settings zh %s", theme) << settings << "zh" << dark << "设置无法读取" << true;
        }
    }
    void messagesAreReadableAndWrapped()
    {
        QFETCH(QString, words);
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QString, title);
        QFETCH(bool, closable);
        // Language and theme are set before the view is loaded, so the card is created in them and
        // does not depend on a later switch.
        setAppLocale(QLocale(language));
        AppTheme::instance().setThemeMode(dark ? AppTheme::Mode::dark : AppTheme::Mode::light);
        QmlTestView view({800, 560});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        showStartupError(*view.view().engine(), view.view(), words);
        QQuickItem* shown = view.get(QStringLiteral("startupError"));
        QVERIFY(shown);
        // The item keeps the full words it was given, leading constant included, while the title
        // is compared separately in the language of the row.
        QCOMPARE(shown->property("text").toString(), words);
        QCOMPARE(view.get(QStringLiteral("startupErrorTitle"))->property("text").toString(), title);

        // Every text wraps within the card, and the card within the window.
        QQuickItem* advice = view.get(QStringLiteral("startupErrorAdvice"));
        // A text that ran on or was cut off instead of wrapping would still report a single line.
        QVERIFY(advice->property("lineCount").toInt() > 1);
        for (const char* name : {"startupErrorTitle", "startupErrorAdvice", "startupErrorDetail"}) {
            QQuickItem* label = view.get(QString::fromLatin1(name));
            // A label's position is relative to its parent, so its rectangle is mapped to the
            // scene before it is held against the 800 px window. contentWidth is the width of the
            // laid-out text and can exceed the label's when a word does not break; the extra pixel
            // allows for rounding.
            const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= 800 && label->property("contentWidth").toReal() <= label->width() + 1,
                     name);
        }
        QCOMPARE(view.get(QStringLiteral("startupErrorClose"))->isVisible(), closable);

        // With the variable set, the row "damaged zh dark" is saved as damaged_zh_dark.png; unset
        // or empty, no picture is written.
        const QString folder = qEnvironmentVariable("VELORIN_SHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(view.savePng(QDir(folder).filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + ".png")));
        }
        if (closable) {
            view.click(view.get(QStringLiteral("startupErrorClose")));
            QVERIFY(waitUntil([&] { return !view.get(QStringLiteral("startupError"))->isVisible(); }, 3000));
        }
    }

    // Settings set aside: the card lists the libraries still on this computer, and signing in
    // again from one opens the chooser on its kind, for a server that takes up its id.
    void settingsProblemOffersTheLibrariesLeft()
    {
        // Declared before the view, so it is destroyed after it and the database outlasts the
        // window that shows its libraries.
        DatabaseFixture database;
        QList<SongRow> rows;
        // The songs s0, s1 and s2 share one server id and type, so they must count as one library:
        // a single entry with "3 songs" and no startupLibrary_1.
        for (int i = 0; i < 3; ++i) {
            SongRow row = songRow(QStringLiteral("s") + QString::number(i));
            row.serverId = QStringLiteral("1700000000000");
            row.serverType = QStringLiteral("jellyfin");
            rows << row;
        }
        runTask(saveSongs(rows));
        QmlTestView view({800, 560});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        showStartupError(*view.view().engine(), view.view(), settingsSetAsideProblem(QStringLiteral("/tmp/preferences.json.broken")));
        runTask(offerRemainingLibraries(&view.view()));
        QCOMPARE(view.get(QStringLiteral("startupLibrary_0"))->property("text").toString(), QStringLiteral("Jellyfin · 3 songs"));
        QVERIFY(!view.find(QStringLiteral("startupLibrary_1")));

        // The cast gives null if the property is missing or of another type, which the next check
        // catches before the model is used.
        auto* setup = qobject_cast<ServerSetupModel*>(ShellContext::instance().property("serverSetup").value<QObject*>());
        QVERIFY(setup);
        // Cleared first, so that finding it true after the click proves the click opened the
        // setup.
        setup->setShowSetup(false);
        view.click(view.get(QStringLiteral("startupLibrarySignIn_0")));
        QVERIFY(setup->showSetup());
        QCOMPARE(setup->adoptedServerId(), QStringLiteral("1700000000000"));
        QCOMPARE(setup->adoptedKind(), enumIndex(MusicServerType::jellyfin));
        QVERIFY(!view.get(QStringLiteral("startupError"))->isVisible());

        // the sign-in page made for it stands on that kind's form and holds the id for the server
        SignInPageController page;
        // Taking the setup object makes the page use up the adopted kind: its form moves to
        // Jellyfin and adoptedKind falls back to -1, so the same choice is not applied a second
        // time.
        page.setSetupObject(setup);
        QCOMPARE(page.serverTypeIndex(), enumIndex(MusicServerType::jellyfin));
        QCOMPARE(setup->adoptedKind(), -1);

        // a page that stands already (a profile without servers shows the chooser) follows too
        setup->signInToLibrary(QStringLiteral("1700000000000"), enumIndex(MusicServerType::plex));
        // Plex differs from the Jellyfin form the page already stands on, so a page that ignored
        // the second call would fail here.
        QCOMPARE(page.serverTypeIndex(), enumIndex(MusicServerType::plex));
        QCOMPARE(setup->adoptedKind(), -1);
    }
};

QTEST_MAIN(TestStartupProblemView)
#include "tst_startup_problem_view.moc"
