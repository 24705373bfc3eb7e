// The quote at the end of the lists, in the program's own window: with quote categories chosen,
// the program asks the quote service once as it starts, and the lists' end shows that quote in
// place of "No more data", on every list opened afterwards, without asking again.
#include "app/maker/maker_addresses.h"
#include "app/router/app_router.h"
#include "settings/global_settings.h"
#include "support/current_server_fixture.h"
#include "support/database_fixture.h"
#include "support/fake_http_server.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/stub_music_service.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

class TestListEndingQuote : public QObject {
    Q_OBJECT

private slots:
    void theListsEndWithTheQuoteFetchedAtStart()
    {
        DatabaseFixture database;
        CurrentServerFixture server(makeStubSubsonic);
        FakeHttpServer quotes;
        quotes.route("GET", QStringLiteral("/"), FakeReply::json(R"({"hitokoto":"山高水长"})"));
        makerAddresses().quoteService = quotes.url(QStringLiteral("/")).toString();
        GlobalSettings::instance().reset();
        GlobalSettings::instance().customContent.hitokotoForList = QStringList{QStringLiteral("d")};

        QmlTestView view(QSize(1000, 600));
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral("MainWindowShell { anchors.fill: parent }"))));
        // asked as the window is built, before any list is open
        QVERIFY(quotes.waitForRequests(1, 20000));
        QCOMPARE(quotes.lastRequest().query(QStringLiteral("c")), QStringLiteral("d"));

        const auto endText = [&] {
            const QQuickItem* text = view.find(QStringLiteral("loadMoreText"), true);
            return text ? text->property("text").toString() : QString();
        };
        // the library's songs (none yet), then the favourites
        for (const QString& entry : {QStringLiteral("sidebarEntry_1"), QStringLiteral("sidebarEntry_6")}) {
            view.waitForFrame();
            view.click(view.get(entry));
            QVERIFY2(waitUntil([&] { return endText() == QStringLiteral("山高水长"); }, 20000),
                     qPrintable(entry + QLatin1Char(' ') + endText()));
        }
        QCOMPARE(AppRouter::instance().top().page, QStringLiteral("SongsRoutePage"));
        QCOMPARE(quotes.requestCount(), 1);
    }
};

QTEST_MAIN(TestListEndingQuote)
#include "tst_list_ending_quote.moc"
