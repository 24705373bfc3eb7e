// The desktop home page over the program's home model and data operations, with a library
// synced from a real supysonic: Recently Added shows its albums, the sections without data stay
// hidden, and a tap on an album opens that album's songs.
#include "app_startup_e2e/supysonic_session.h"

#include "app/router/app_router.h"
#include "pages/home/home_model.h"
#include "player/page_info.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;

class TestHomePageAgainstSupysonic : public QObject {
    Q_OBJECT

private slots:
    void recentAlbumsOpenTheirSongs()
    {
        test::SupysonicServer supysonic;
        QVERIFY2(supysonic.start(test::sampleTracks(), "ann", "secret pass"), qPrintable(supysonic.error()));
        test::StartupFixture fixture;
        test::SupysonicSession session;
        QString error;
        QVERIFY2(session.start(supysonic, fixture, &error), qPrintable(error + QLatin1Char('\n') + fixture.log.dump()));

        HomeModel home(HomeModel::programSources());
        QVERIFY2(test::waitUntil([&] { return home.loadingCount() == 0 && home.recentAlbums().size() == 2; }, 20000),
                 qPrintable(fixture.log.dump()));

        test::QmlTestView view(QSize(1000, 700));
        QVERIFY(view.load(test::QmlTestView::withAppLayers(QStringLiteral("HomePage { anchors.fill: parent; model: homeModel }"),
                                                           QStringLiteral("property QtObject homeModel")),
                          {{QStringLiteral("homeModel"), QVariant::fromValue(static_cast<QObject*>(&home))}}));
        QVERIFY(test::waitUntil([&] { return view.find(QStringLiteral("homeCard_recentAdded_1"), true) != nullptr; }, 5000));
        QStringList titles;
        for (int i = 0; i < 2; ++i)
            titles << view.get(QStringLiteral("homeCard_recentAdded_%1").arg(i))->property("title").toString();
        titles.sort();
        QCOMPARE(titles, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        QVERIFY(!view.find(QStringLiteral("homeNoData"), true));
        // three songs cannot fill a daily list
        QVERIFY(!view.find(QStringLiteral("homeDaily"), true));
        // song mode: nothing was played yet, so the played rows offer none of the library's songs
        QVERIFY(!view.find(QStringLiteral("homeCard_recentlyPlayed_0"), true));
        QVERIFY(!view.find(QStringLiteral("homeCard_frequentlyPlayed_0"), true));
        QVERIFY(view.get(QStringLiteral("homeRefresh"))->isEnabled());
        // random albums come from the same library
        QVERIFY(view.find(QStringLiteral("homeRow_random"), true));

        QQuickItem* card = view.get(QStringLiteral("homeCard_recentAdded_0"));
        const QString title = card->property("title").toString();
        view.click(card);
        QVERIFY(test::waitUntil([] { return AppRouter::instance().top().page == QLatin1String("SongsRoutePage"); }, 5000));
        const PageInfo info =
            PageInfo::fromMap(AppRouter::instance().top().properties.value(QStringLiteral("pageInfo")).toMap());
        QCOMPARE(info.type, QStringLiteral("album"));
        QCOMPARE(info.pageTitle, title);
        QVERIFY(!info.id.isEmpty());
        QCOMPARE(info.id, home.recentAlbums().at(0).id);
    }
};

QTEST_MAIN(TestHomePageAgainstSupysonic)
#include "tst_home_page_against_supysonic.moc"
