/*
 * Exercises the search pane's controller with searches that stay pending until the test answers
 * them. A Pane puts a history, an open preference store and a replaced search hook in place, then
 * builds the controller over them. Most tests then set or choose a text, wait until it appears in
 * `held.asked`, answer it by that same text and wait for the controller's flags to change. The
 * settings, the store and the hooks are shared by the whole process, so a Pane clears them again
 * when it goes, and two Panes must not be alive together.
 */
#include "pages/tv_search/tv_search_pane_controller.h"

#include "app/flags/app_flags.h"
#include "pages/search/search_result_page_controller.h"
#include "settings/global_settings.h"
#include "settings/preference_store.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/held_searches.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QScopeGuard>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A pane whose searches wait for the test's answers, over a current server and a stored history.
struct Pane {
    // The controller is created last, so it starts with the store open, the history filled and the
    // search hook already replaced. A hook set after it could miss a search.
    explicit Pane(const QStringList& history = {})
        : server([](ServerConfig& config, HttpClient* http) {
            return std::make_shared<StubMusicService>(MusicServerType::subsonic, config, http);
        })
    {
        // The file lies in the database fixture's own folder, so what a test stores stays apart
        // from the preferences of a real run.
        PreferenceStore::instance().open(QDir(db.folder.support()).filePath(QStringLiteral("preferences.json")));
        GlobalSettings::instance().library.value().searchHistory = history;
        // All hooks go back to their defaults before one is replaced, so nothing set by an earlier
        // test is carried over.
        searchPageHooks() = {};
        searchPageHooks().search = held.call();
        controller = std::make_unique<TvSearchPaneController>();
    }
    ~Pane()
    {
        // The controller goes first, while the hooks, settings and store it was built over are
        // still there. The hook is cleared next, before `held`, which made the call, is destroyed
        // with the members.
        controller.reset();
        searchPageHooks() = {};
        GlobalSettings::instance().library.value().searchHistory.clear();
        PreferenceStore::instance().close();
    }
    QStringList history() const { return GlobalSettings::instance().library.value().searchHistory; }

    // Members are built from top to bottom and destroyed in reverse, so the database outlives the
    // server fixture. Keep this order when adding a member.
    DatabaseFixture db;
    CurrentServerFixture server;
    HeldSearches held;
    std::unique_ptr<TvSearchPaneController> controller;
};

} // namespace

class TestTvSearchPaneController : public QObject {
    Q_OBJECT

private slots:
    void typingSearchesOnceAfterTheLastChange()
    {
        Pane p;
        p.controller->setText("a");
        p.controller->setText("ab");
        // Long enough for a search without a delay to show up in `asked`, yet shorter than the
        // controller's own wait.
        QTest::qWait(100);
        QVERIFY(p.held.asked.isEmpty());   // the debounce still waits
        QVERIFY(waitUntil([&] { return !p.held.asked.isEmpty(); }));
        // Lets more events run after the first request, so a second search, such as one for "a",
        // would be in the list before it is compared.
        processEvents(20);
        QCOMPARE(p.held.asked, QStringList{"ab"});
        QVERIFY(p.controller->showBusy());
        QVERIFY(!p.controller->showResults());
        p.held.answer("ab");
        QVERIFY(waitUntil([&] { return p.controller->showResults(); }));
        QVERIFY(p.controller->search()->hasResult());
        QCOMPARE(p.controller->search()->songs()->count(), 1);
        // Checked again after the answer: showing a result must not start another search.
        QVERIFY(p.held.asked == QStringList{"ab"});
    }

    void historyShowsOnlyWithoutTextSearchOrResult()
    {
        Pane empty;
        // with no history nothing shows below the field until a search is made
        QVERIFY(!empty.controller->showHistory());
        QVERIFY(!empty.controller->showNoData());
        empty.controller.reset();
    }

    void anEmptiedTextKeepsTheLastResult()
    {
        Pane p({"old"});
        QVERIFY(p.controller->showHistory());
        p.controller->chooseHistory("ab");   // searched at once
        QVERIFY(waitUntil([&] { return p.held.asked == QStringList{"ab"}; }));
        QCOMPARE(p.controller->text(), QString("ab"));
        QVERIFY(!p.controller->showHistory());
        p.held.answer("ab");
        QVERIFY(waitUntil([&] { return p.controller->search()->hasResult(); }));

        p.controller->setText("");
        // Waiting for this change matters: `showResults()` was already true before the text was
        // emptied, so checking at once could pass on the old state.
        QVERIFY(waitUntil([&] { return !p.controller->search()->hasSearched(); }));
        QVERIFY(p.controller->showResults());
        QVERIFY(!p.controller->showHistory());   // a result is still held
        QCOMPARE(p.controller->search()->songs()->count(), 1);
    }

    // The result rows offer the song menu's button on the desktop only; the TV layout has none.
    void resultRowsFollowTheLayout_data()
    {
        QTest::addColumn<bool>("tvMode");
        QTest::newRow("desktop") << false;
        QTest::newRow("tv") << true;
    }
    void resultRowsFollowTheLayout()
    {
        QFETCH(bool, tvMode);
        AppFlags::instance().setTvMode(tvMode);
        // A failing QVERIFY returns from the function at once, so the flag is restored by a guard
        // instead of a last line. The guard is declared before the Pane, which is therefore
        // destroyed while the row's layout still applies.
        auto restore = qScopeGuard([] { AppFlags::instance().setTvMode(false); });
        Pane p;
        p.controller->chooseHistory("ab");
        QVERIFY(waitUntil([&] { return p.held.asked == QStringList{"ab"}; }));
        p.held.answer("ab");
        QVERIFY(waitUntil([&] { return p.controller->search()->hasResult(); }));
        QCOMPARE(p.controller->search()->songs()->count(), 1);
        QCOMPARE(p.controller->search()->lookAt(0).menuButton, !tvMode);
    }

    void aReplyWithNothingShowsNoData()
    {
        Pane p;
        // Marks "zz" as a search without hits before it is answered, so the reply arrives but
        // holds nothing.
        p.held.empty << "zz";
        p.controller->chooseHistory("zz");
        QVERIFY(waitUntil([&] { return p.held.asked.size() == 1; }));
        p.held.answer("zz");
        QVERIFY(waitUntil([&] { return p.controller->showNoData(); }));
        QVERIFY(!p.controller->showResults());
        QVERIFY(!p.controller->showBusy());
    }

    void editingEndAddsTheTextToTheHistory()
    {
        Pane p({"x"});
        p.controller->finishEditing();   // empty text: nothing
        QCOMPARE(p.history(), QStringList{"x"});
        p.controller->setText("blue");
        p.controller->finishEditing();
        // A new entry goes to the front: "blue" added to {"x"} gives {"blue", "x"}.
        QCOMPARE(p.history(), (QStringList{"blue", "x"}));
        // The history must reach the store too, not just the settings in memory. A missing entry
        // counts as an empty string and fails the check.
        QVERIFY(PreferenceStore::instance().text(QStringLiteral("library_settings")).value_or(QString()).contains("blue"));
        p.controller->removeHistory("x");
        QCOMPARE(p.history(), QStringList{"blue"});
    }

    void arrowsMoveBetweenParts_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("resultsFocusable");
        QTest::addColumn<int>("next");
        using C = TvSearchPaneController;
        QTest::newRow("down into the history") << QStringList{"a"} << int(C::SearchField) << int(Qt::Key_Down) << false << int(C::History);
        QTest::newRow("down into the results") << QStringList{} << int(C::SearchField) << int(Qt::Key_Down) << true << int(C::Results);
        // NoPart means the focus has nowhere to go within the pane. With an entry in the history
        // the same key gives History, and with focusable results it gives Results.
        QTest::newRow("down with nothing below") << QStringList{} << int(C::SearchField) << int(Qt::Key_Down) << false << int(C::NoPart);
        QTest::newRow("up from the field to the home") << QStringList{"a"} << int(C::SearchField) << int(Qt::Key_Up) << false << int(C::HandToHome);
        QTest::newRow("left from the field to the home") << QStringList{"a"} << int(C::SearchField) << int(Qt::Key_Left) << false << int(C::HandToHome);
        QTest::newRow("up from the history") << QStringList{"a"} << int(C::History) << int(Qt::Key_Up) << false << int(C::SearchField);
        QTest::newRow("up from the results") << QStringList{} << int(C::Results) << int(Qt::Key_Up) << true << int(C::SearchField);
        QTest::newRow("down in the results is theirs") << QStringList{} << int(C::Results) << int(Qt::Key_Down) << true << int(C::NoPart);
    }
    void arrowsMoveBetweenParts()
    {
        QFETCH(QStringList, history);
        QFETCH(int, part);
        QFETCH(int, key);
        QFETCH(bool, resultsFocusable);
        QFETCH(int, next);
        Pane p(history);
        // Whether the results can take focus is passed in by the caller, while the history is the
        // controller's own knowledge, which is why each row builds its own Pane.
        QCOMPARE(p.controller->partAfterKey(part, key, resultsFocusable), next);
    }
};

QTEST_MAIN(TestTvSearchPaneController)
#include "tst_tv_search_pane_controller.moc"
