/*
 * Loads small QML snippets and checks which parts of a page frame and of the load-more footer are
 * visible. The scaffold cases vary layout, title and command items, and look the parts up by
 * object name. The remaining cases cover the dimmed TV ground and the footer's error state.
 * English is set before each test because the footer case compares a translated text.
 */
#include "model/app_localizations.h"
#include "support/qml_test_view.h"

#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;

class TestPageFrames : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
    }

    void scaffoldHeader_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<bool>("header");
        QTest::addColumn<bool>("commandBar");
        QTest::addColumn<bool>("tvActions");
        QTest::newRow("desktop without title") << "tvLayout: false" << false << false << false;
        QTest::newRow("TV without title") << "tvLayout: true" << false << false << false;
        QTest::newRow("desktop title, no items") << "tvLayout: false; title: \"Songs\"" << true << false << false;
        QTest::newRow("desktop title and items")
            << "tvLayout: false; title: \"Songs\"; commandBarItems: [{ label: \"Play\", action: function() {} }]"
            << true << true << false;
        // On TV the same items belong to the TV action row, so the command bar must stay hidden
        // although items were given.
        QTest::newRow("TV title") << "tvLayout: true; title: \"Songs\"; commandBarItems: [{ label: \"Play\" }]"
                                  << true << false << true;
    }

    void scaffoldHeader()
    {
        QFETCH(QString, properties);
        QFETCH(bool, header);
        QFETCH(bool, commandBar);
        QFETCH(bool, tvActions);
        QmlTestView view;
        QVERIFY(view.load(QStringLiteral("PageScaffold { %1 }").arg(properties)));
        QCOMPARE(view.get(QStringLiteral("pageHeader"))->isVisible(), header);
        QCOMPARE(view.get(QStringLiteral("commandBar"))->isVisible(), commandBar);
        QCOMPARE(view.get(QStringLiteral("tvActions"))->isVisible(), tvActions);
        // A hidden header must also give up its space: without a title the content starts at y 0,
        // not below an empty strip.
        if (!header)
            QCOMPARE(view.get(QStringLiteral("pageContent"))->y(), 0.0);
    }

    void tvPageWithoutBackgroundIsDimmed()
    {
        QmlTestView view;
        QVERIFY(view.load(QStringLiteral("PageScaffold { tvLayout: true }")));
        QQuickItem* background = view.get(QStringLiteral("pageBackground"));
        QVERIFY(background->isVisible());
        QCOMPARE(background->property("color").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.6));
    }

    void loadMoreErrorShowsItsIcon()
    {
        QmlTestView view;
        // Both flags are set on purpose: the failure has to win, so the spinner stays hidden even
        // though loading is true.
        QVERIFY(view.load(QStringLiteral("Item { LoadMoreIndicator { failed: true; loading: true } }")));
        QVERIFY(view.get(QStringLiteral("loadMoreErrorIcon"))->isVisible());
        QVERIFY(!view.get(QStringLiteral("loadMoreSpinner"))->isVisible());
        QCOMPARE(view.get(QStringLiteral("loadMoreText"))->property("text").toString(), QStringLiteral("Load Error"));
    }
};

QTEST_MAIN(TestPageFrames)
#include "tst_page_frames.moc"
