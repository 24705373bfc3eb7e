// Search runs of a search page: only the reply of the last started run fills the page or ends
// its busy state.
#include "server/search/keyword_search.h"

#include "scripted_service.h"
#include "support/held_searches.h"
#include "support/pending_answer.h"
#include "support/run_task.h"

#include <QtTest>

#include <stdexcept>

using namespace velorin;
using namespace velorin::test;

namespace {

// The runs of a search page on a current Subsonic server, each search held until answered.
struct SearchRuns {
    DataFixture data;
    std::shared_ptr<MusicService> current = ScriptedService::make(MusicServerType::subsonic, false);
    HeldSearches held;
    KeywordSearch search{[this] { return current; }, held.call()};
};

QString shownTitle(const KeywordSearch& s)
{
    return s.result() && !s.result()->songs.isEmpty() ? s.result()->songs.first().title : QStringLiteral("none");
}

} // namespace

class TestKeywordSearch : public QObject {
    Q_OBJECT
private slots:
    void onlyTheLastRunFillsThePage_data()
    {
        QTest::addColumn<QStringList>("answerOrder");
        QTest::addColumn<QStringList>("busyAfterEach");
        QTest::addColumn<QStringList>("shownAfterEach");
        QTest::newRow("in order") << QStringList{"ab", "abc"} << QStringList{"busy", "idle"} << QStringList{"none", "abc"};
        QTest::newRow("the older one last") << QStringList{"abc", "ab"} << QStringList{"idle", "idle"} << QStringList{"abc", "abc"};
    }
    void onlyTheLastRunFillsThePage()
    {
        QFETCH(QStringList, answerOrder);
        QFETCH(QStringList, busyAfterEach);
        QFETCH(QStringList, shownAfterEach);
        SearchRuns f;
        QSignalSpy applied(&f.search, &KeywordSearch::resultApplied);
        auto first = startAnswer([&]() -> QCoro::Task<bool> { co_await f.search.runSearch("ab"); co_return true; }());
        auto second = startAnswer([&]() -> QCoro::Task<bool> { co_await f.search.runSearch("abc"); co_return true; }());
        QCOMPARE(f.held.asked, (QStringList{"ab", "abc"}));
        QVERIFY(f.search.isSearching());
        for (int i = 0; i < answerOrder.size(); ++i) {
            f.held.answer(answerOrder[i]);
            QCOMPARE(f.search.isSearching() ? QStringLiteral("busy") : QStringLiteral("idle"), busyAfterEach[i]);
            QCOMPARE(shownTitle(f.search), shownAfterEach[i]);
        }
        QVERIFY(first.done() && second.done());
        QCOMPARE(applied.size(), 1);
        QVERIFY(f.search.hasSearched());
        QCOMPARE(f.search.lastKeyword(), QStringLiteral("abc"));
    }

    // The same keyword typed again while its first run waits is a run of its own: the first
    // reply no longer counts.
    void aKeywordTypedAgainIsANewRun()
    {
        SearchRuns f;
        f.search.runSearch("ab");
        f.search.runSearch("abc");
        f.search.runSearch("ab");
        QCOMPARE(f.held.asked, (QStringList{"ab", "abc", "ab"}));
        f.held.answer("ab"); // both runs of "ab" are answered; the last is current
        QVERIFY(!f.search.isSearching());
        QCOMPARE(shownTitle(f.search), QStringLiteral("ab"));
        f.held.answer("abc");
        QCOMPARE(shownTitle(f.search), QStringLiteral("ab"));
    }

    void runsThatStartNothing()
    {
        SearchRuns f;
        const std::shared_ptr<MusicService> server = f.current;
        f.current = nullptr;
        // No server: nothing happens.
        runTask(f.search.runSearch("ab"));
        QVERIFY(f.held.asked.isEmpty());
        QVERIFY(!f.search.isSearching() && !f.search.hasSearched());

        f.current = server;
        f.search.runSearch("ab");
        f.held.answer("ab");
        QCOMPARE(shownTitle(f.search), QStringLiteral("ab"));
        // An empty keyword shows the history again and keeps the result; the keyword before
        // it is then not searched again.
        runTask(f.search.runSearch(""));
        QVERIFY(!f.search.isSearching() && !f.search.hasSearched());
        QCOMPARE(shownTitle(f.search), QStringLiteral("ab"));
        runTask(f.search.runSearch("ab"));
        QCOMPARE(f.held.asked, QStringList{"ab"});
    }

    void emptyOrFailedRepliesShowNoData_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("nothing found") << false;
        QTest::newRow("search failed") << true;
    }
    void emptyOrFailedRepliesShowNoData()
    {
        QFETCH(bool, fails);
        SearchRuns f;
        f.search.runSearch("a");
        f.held.answer("a");
        QCOMPARE(shownTitle(f.search), QStringLiteral("a"));
        (fails ? f.held.failing : f.held.empty) << "zz";
        bool threw = false;
        auto run = [&]() -> QCoro::Task<bool> {
            try {
                co_await f.search.runSearch("zz");
            } catch (const std::runtime_error&) {
                threw = true;
            }
            co_return true;
        };
        auto answer = startAnswer(run());
        QVERIFY(f.search.isSearching());
        QVERIFY(!f.search.result());
        f.held.answer("zz");
        QVERIFY(answer.done());
        QCOMPARE(threw, fails);
        QVERIFY(!f.search.isSearching());
        QVERIFY(f.search.hasSearched());
        QVERIFY(!f.search.result()); // "No Data"
    }
};

QTEST_GUILESS_MAIN(TestKeywordSearch)
#include "tst_keyword_search.moc"
