// The text viewer page through the program's route: title and text from the query, arrow keys
// scroll by 100 px.

#include "app/router/app_router.h"
#include "app/router/route_table.h"

#include "app/theme/app_theme.h"
#include "pages_server_setup/page_shots.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"
#include "support/text_line_spacing.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// The page the route builds for `location`, loaded as the router would.
bool loadRoute(QmlTestView& view, const QString& location)
{
    // Only the path picks the route: "/text_viewer?title=Licence" is looked up as "/text_viewer",
    // and the query is read separately below.
    const RouteLookup lookup = findRoute(QUrl(location).path());
    // An unknown path ends here, before build is called through a null route.
    if (!lookup.route)
        return false;
    RouteMatch match;
    // FullyDecoded turns the percent escapes back into characters, so the route's build gets the
    // plain text with its line breaks.
    for (const auto& [key, value] : QUrlQuery(QUrl(location)).queryItems(QUrl::FullyDecoded))
        match.query.insert(key, value);
    const RoutePageSpec spec = lookup.route->build(match);
    // Each property the route sets becomes a binding to one of the same name on the root item:
    // "title" would add "; title: root.title" inside the page's braces.
    QString properties;
    for (auto it = spec.properties.cbegin(); it != spec.properties.cend(); ++it)
        properties += QStringLiteral("; %1: root.%1").arg(it.key());
    // The root item must declare what the page binds to, under the same names. All are declared as
    // string, so a route whose properties have another type needs more than this.
    QString declarations;
    for (auto it = spec.properties.cbegin(); it != spec.properties.cend(); ++it)
        declarations += QStringLiteral("property string %1\n").arg(it.key());
    // The values travel as initial properties and are not pasted into the QML source, so quotes or
    // line breaks in a text cannot break it. The background rectangle comes before the page and so
    // lies under it.
    return view.load(QmlTestView::withAppLayers(QStringLiteral("Rectangle { anchors.fill: parent; color: AppTheme.background }\n")
                                                    + spec.page + QStringLiteral(" { anchors.fill: parent") + properties + QStringLiteral(" }"),
                                                declarations + QStringLiteral("id: root")),
                     spec.properties);
}

// The text is far taller than the 500 px window, which leaves room for the 200 px the test
// scrolls.
QString longText()
{
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Line %1 of a long text that the viewer shows, 第 %1 行").arg(i);
    return lines.join(u'\n');
}

} // namespace

// Each test loads the route into a view of its own, so focus and scroll position do not carry over
// from one to the next.
class TestTextViewerPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test forgets these patterns when a test function ends, so init sets the pattern anew
    // before each one.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("qml"))); }

    // Without a title the page has no title item to find, which is a stricter check than an empty
    // title text.
    void withoutParametersBothAreEmpty()
    {
        QmlTestView view({800, 500});
        QVERIFY(loadRoute(view, QStringLiteral("/text_viewer")));
        QCOMPARE(view.get("textViewerText")->property("text").toString(), QString());
        QVERIFY(!view.find(QStringLiteral("pageTitle"), true));
    }

    void arrowKeysScrollByAHundredPixels()
    {
        QmlTestView view({800, 500});
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("title"), QStringLiteral("Licence"));
        // QUrlQuery takes its values in encoded form, so the text is encoded once here and decoded
        // once in loadRoute. Its spaces, line breaks and Chinese characters reach the page
        // unchanged.
        query.addQueryItem(QStringLiteral("text"), QString::fromUtf8(QUrl::toPercentEncoding(longText())));
        QVERIFY(loadRoute(view, QStringLiteral("/text_viewer?") + query.toString(QUrl::FullyEncoded)));
        QCOMPARE(view.get("pageTitle")->property("text").toString(), QStringLiteral("Licence"));
        QVERIFY(view.get("textViewerText")->property("text").toString().startsWith(QStringLiteral("Line 1 of")));
        QQuickItem* scroller = view.get("textViewerScroller");
        // Key presses go to the item with the focus, so a press sent before the scroller has it
        // would be lost.
        QVERIFY(waitUntil([&] { return scroller->hasActiveFocus(); }));
        QCOMPARE(scroller->property("contentY").toReal(), 0.0);
        // contentY is read right after the presses with no wait, so a scroll that glides would
        // fail here: 0, 100, 200 at once.
        view.pressKey(Qt::Key_Down);
        view.pressKey(Qt::Key_Down);
        QCOMPARE(scroller->property("contentY").toReal(), 200.0);
        view.pressKey(Qt::Key_Up);
        QCOMPARE(scroller->property("contentY").toReal(), 100.0);
        // From 100 the first press reaches 0 and the second must stay there, not go on to -100.
        view.pressKey(Qt::Key_Up);
        view.pressKey(Qt::Key_Up);
        QCOMPARE(scroller->property("contentY").toReal(), 0.0);
        // lines a line and a half apart, selectable
        QQuickItem* text = view.get("textViewerText");
        // The tolerance lets the measured spacing lie between 1.45 and 1.55 line heights.
        QVERIFY2(qAbs(lineSpacingOf(text) - 1.5) < 0.05, qPrintable(QString::number(lineSpacingOf(text))));
        QVERIFY(text->property("selectByMouse").toBool());
    }

    void pictures_data() { PageShots::addRows(); }
    // Nothing is compared here: the test only saves pictures to look at, and it skips itself when
    // no folder is named for them.
    void pictures()
    {
        if (PageShots::folder().isEmpty())
            QSKIP("VELORIN_PAGE_SHOTS not set");
        const PageShots shots;
        for (const QSize size : {QSize(1000, 640), QSize(1920, 1080)}) {
            QmlTestView view(size);
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("title"), QStringLiteral("Licence 许可"));
            query.addQueryItem(QStringLiteral("text"), QString::fromUtf8(QUrl::toPercentEncoding(longText())));
            QVERIFY(loadRoute(view, QStringLiteral("/text_viewer?") + query.toString(QUrl::FullyEncoded)));
            // The wait gives the page time to settle before its picture is taken.
            QTest::qWait(300);
            // Width 1920 saves as text_viewer_large and width 1000 as text_viewer, so the second
            // size does not overwrite the first.
            QVERIFY(view.savePng(shots.path(size.width() > 1000 ? QStringLiteral("text_viewer_large") : QStringLiteral("text_viewer"))));
        }
    }
};

QTEST_MAIN(TestTextViewerPage)
#include "tst_text_viewer_page.moc"
