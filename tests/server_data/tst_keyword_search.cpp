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
        DataFixture fixture;
        auto server = ScriptedService::make(MusicServerType::subsonic, false);
        HeldSearches held;
        KeywordSearch search([server] { return server; }, held.call());
        QSignalSpy applied(&search, &KeywordSearch::resultApplied);
        auto first = startAnswer([&]() -> QCoro::Task<bool> { co_await search.runSearch("ab"); co_return true; }());
        auto second = startAnswer([&]() -> QCoro::Task<bool> { co_await search.runSearch("abc"); co_return true; }());
        QCOMPARE(held.asked, (QStringList{"ab", "abc"}));
        QVERIFY(search.isSearching());
        for (int i = 0; i < answerOrder.size(); ++i) {
            held.answer(answerOrder[i]);
            QCOMPARE(search.isSearching() ? QStringLiteral("busy") : QStringLiteral("idle"), busyAfterEach[i]);
            QCOMPARE(shownTitle(search), shownAfterEach[i]);
        }
        QVERIFY(first.done() && second.done());
        QCOMPARE(applied.size(), 1);
        QVERIFY(search.hasSearched());
        QCOMPARE(search.lastKeyword(), QStringLiteral("abc"));
    }

    // The same keyword typed again while its first run waits is a run of its own: the first
    // reply no longer counts.
    void aKeywordTypedAgainIsANewRun()
    {
        DataFixture fixture;
        auto server = ScriptedService::make(MusicServerType::subsonic, false);
        HeldSearches held;
        KeywordSearch search([server] { return server; }, held.call());
        search.runSearch("ab");
        search.runSearch("abc");
        search.runSearch("ab");
        QCOMPARE(held.asked, (QStringList{"ab", "abc", "ab"}));
        held.answer("ab"); // both runs of "ab" are answered; the last is current
        QVERIFY(!search.isSearching());
        QCOMPARE(shownTitle(search), QStringLiteral("ab"));
        held.answer("abc");
        QCOMPARE(shownTitle(search), QStringLiteral("ab"));
    }

    void runsThatStartNothing()
    {
        DataFixture fixture;
        auto server = ScriptedService::make(MusicServerType::subsonic, false);
        HeldSearches held;
        std::shared_ptr<MusicService> current;
        KeywordSearch search([&current] { return current; }, held.call());
        // No server: nothing happens.
        runTask(search.runSearch("ab"));
        QVERIFY(held.asked.isEmpty());
        QVERIFY(!search.isSearching() && !search.hasSearched());

        current = server;
        search.runSearch("ab");
        held.answer("ab");
        QCOMPARE(shownTitle(search), QStringLiteral("ab"));
        // An empty keyword shows the history again and keeps the result; the keyword before
        // it is then not searched again.
        runTask(search.runSearch(""));
        QVERIFY(!search.isSearching() && !search.hasSearched());
        QCOMPARE(shownTitle(search), QStringLiteral("ab"));
        runTask(search.runSearch("ab"));
        QCOMPARE(held.asked, QStringList{"ab"});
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
        DataFixture fixture;
        auto server = ScriptedService::make(MusicServerType::subsonic, false);
        HeldSearches held;
        KeywordSearch search([server] { return server; }, held.call());
        search.runSearch("a");
        held.answer("a");
        QCOMPARE(shownTitle(search), QStringLiteral("a"));
        (fails ? held.failing : held.empty) << "zz";
        bool threw = false;
        auto run = [&]() -> QCoro::Task<bool> {
            try {
                co_await search.runSearch("zz");
            } catch (const std::runtime_error&) {
                threw = true;
            }
            co_return true;
        };
        auto answer = startAnswer(run());
        QVERIFY(search.isSearching());
        QVERIFY(!search.result());
        held.answer("zz");
        QVERIFY(answer.done());
        QCOMPARE(threw, fails);
        QVERIFY(!search.isSearching());
        QVERIFY(search.hasSearched());
        QVERIFY(!search.result()); // "No Data"
    }
};

QTEST_GUILESS_MAIN(TestKeywordSearch)
#include "tst_keyword_search.moc"
