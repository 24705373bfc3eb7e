// The focus-aware TV controls with real key events: the tab bar's keys at its ends, the cover
// card's focus zoom, badge and Select keys, an icon-only action that shows another item's
// focus, the focusable link; and where a list scrolls to show a whole card.
#include "components/tv/tv_keys.h"
#include "components/tv/tv_scroll.h"
#include "model/app_localizations.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// A null item gives an empty string, so a child that was not found shows up as a failed text
// comparison instead of a crash.
QString textOf(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// The key tests build a small QML scene, send key events to its window and read back what the
// handlers stored on the scene's root. The tabBarAction and wholeItemPosition tables need no
// scene, since they call plain functions.
class TestTvControls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and data row. The fixed English locale is what
    // lets coverCardFocus compare a fallback title with a literal word.
    void init() { setAppLocale(QLocale(QLocale::English)); }

    // The rows are for a bar of five tabs, the count that tabBarAction passes, so 0 and 4 are its
    // ends. HandOn and Pass differ in who gets the key: floatingTabBarKeys shows a handed-on key
    // arriving in the bar's own signal, and a passed one travelling on to the items around the
    // bar.
    void tabBarAction_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("action");
        QTest::newRow("left inside") << 2 << int(Qt::Key_Left) << int(TvKeys::PreviousTab);
        QTest::newRow("left on the first") << 0 << int(Qt::Key_Left) << int(TvKeys::HandOn);
        QTest::newRow("right inside") << 3 << int(Qt::Key_Right) << int(TvKeys::NextTab);
        QTest::newRow("right on the last") << 4 << int(Qt::Key_Right) << int(TvKeys::HandOn);
        QTest::newRow("down") << 1 << int(Qt::Key_Down) << int(TvKeys::HandOn);
        QTest::newRow("up passes on") << 1 << int(Qt::Key_Up) << int(TvKeys::Pass);
        QTest::newRow("remote back") << 1 << int(Qt::Key_Back) << int(TvKeys::Back);
        QTest::newRow("escape is back") << 1 << int(Qt::Key_Escape) << int(TvKeys::Back);
        QTest::newRow("select passes on") << 1 << int(Qt::Key_Select) << int(TvKeys::Pass);
    }
    void tabBarAction()
    {
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(int, action);
        QCOMPARE(int(TvKeys::tabBarAction(index, 5, key)), action);
    }

    void floatingTabBarKeys()
    {
        QmlTestView view({800, 200});
        // The outer Keys handler sees a key only if the bar left it unaccepted, which makes
        // upsSeenOutside the proof that Up was passed on and not swallowed.
        QVERIFY(view.load(QStringLiteral(R"(
FocusScope {
    property var handed: []
    property int backs: 0
    property int upsSeenOutside: 0
    Keys.onPressed: (event) => { if (event.key === Qt.Key_Up) upsSeenOutside += 1 }
    FloatingTabBar {
        objectName: "bar"
        focus: true
        titles: ["One", "Two", "Three"]
        currentIndex: 1
        onKey: (key) => parent.handed = parent.handed.concat([key])
        onBack: parent.backs += 1
    }
})")));
        QQuickItem* bar = view.get(QStringLiteral("bar"));
        bar->forceActiveFocus();
        QVERIFY(bar->hasActiveFocus());
        QVERIFY(bar->property("focused").toBool());
        // The bar starts on tab 1, so this Left selects tab 0. The next one finds no tab before
        // it: the index stays 0 and the key is handed on.
        QTest::keyClick(&view.view(), Qt::Key_Left);
        QCOMPARE(bar->property("currentIndex").toInt(), 0);
        QTest::keyClick(&view.view(), Qt::Key_Left);
        QCOMPARE(bar->property("currentIndex").toInt(), 0);
        // From tab 0 the first two presses reach tabs 1 and 2; the third is at the end and is
        // handed on.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(&view.view(), Qt::Key_Right);
        QCOMPARE(bar->property("currentIndex").toInt(), 2);
        QTest::keyClick(&view.view(), Qt::Key_Down);
        QTest::keyClick(&view.view(), Qt::Key_Up);
        QTest::keyClick(&view.view(), Qt::Key_Back);
        // One Left and one Right are expected although two and three were pressed, because a press
        // that changes the tab is not handed on. Up and Back are missing from the list since they
        // leave by other ways, counted below.
        QCOMPARE(view.root()->property("handed").toList(),
                 (QVariantList{int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Down)}));
        QCOMPARE(view.root()->property("upsSeenOutside").toInt(), 1);
        QCOMPARE(view.root()->property("backs").toInt(), 1);
        // a tapped tab is selected and the bar takes the focus
        bar->setFocus(false);
        // The focus was taken from the bar just before, so having it again afterwards can only
        // come from the tap.
        view.click(view.get(QStringLiteral("floatingTab_0")));
        QCOMPARE(bar->property("currentIndex").toInt(), 0);
        QVERIFY(bar->hasActiveFocus());
    }

    void coverCardFocus()
    {
        QmlTestView view({600, 300});
        // The first card has an empty title and no cover, to bring out its fallbacks. The two
        // cards differ in their playing value, so the badge is checked for both.
        QVERIFY(view.load(QStringLiteral(R"(
FocusScope {
    property int taps: 0
    property var focusChanges: []
    Row {
        TvCoverCard {
            objectName: "card"
            focus: true
            title: ""
            subtitle: "Ann/Bo"
            playing: true
            placeholder: Component { Text { objectName: "initial"; text: "A" } }
            onTapped: taps += 1
            onFocusChange: (f) => focusChanges = focusChanges.concat([f])
        }
        TvCoverCard { objectName: "other"; title: "B"; playing: false }
    }
})")));
        QQuickItem* card = view.get(QStringLiteral("card"));
        card->forceActiveFocus();
        QQuickItem* frame = card->findChild<QQuickItem*>(QStringLiteral("tvCoverFrame"));
        QVERIFY(frame);
        // The width is polled because the zoom need not be complete when the focus arrives. The
        // frame is 120 wide with the focus and 104 without it.
        QVERIFY(waitUntil([&] { return qFuzzyCompare(frame->width(), 120.0); }));
        // An empty title is replaced by a translated word, not left blank.
        QCOMPARE(textOf(card->findChild<QQuickItem*>(QStringLiteral("tvCoverTitle"))), QStringLiteral("Unknown"));
        // no cover request: the app's mark and the placeholder, no picture and no load
        auto* picture = card->findChild<QQuickItem*>(QStringLiteral("tvCoverImage"));
        QVERIFY(!picture->isVisible());
        QVERIFY(!picture->property("loading").toBool());
        QVERIFY(card->findChild<QQuickItem*>(QStringLiteral("tvCoverMark"))->isVisible());
        QVERIFY(view.find(QStringLiteral("initial"), true));
        // the badge of a card that can be started shows while it is focused
        QVERIFY(card->findChild<QQuickItem*>(QStringLiteral("tvPlayBadge"))->isVisible());
        // Return, Enter and Select are separate key codes in Qt, and each has to count as one tap,
        // hence three in total.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select})
            QTest::keyClick(&view.view(), key);
        QCOMPARE(view.root()->property("taps").toInt(), 3);

        QQuickItem* other = view.get(QStringLiteral("other"));
        other->forceActiveFocus();
        QVERIFY(waitUntil([&] { return qFuzzyCompare(frame->width(), 104.0); }));
        QVERIFY(!card->findChild<QQuickItem*>(QStringLiteral("tvPlayBadge"))->isVisible());
        // One entry for gaining the focus and one for losing it; the three key presses in between
        // must not add any.
        QCOMPARE(view.root()->property("focusChanges").toList(), (QVariantList{true, false}));
        QVERIFY(other->findChild<QQuickItem*>(QStringLiteral("tvPlayBadge"))->isVisible());
    }

    void iconOnlyActionFollowsAnOutsideFocusNode()
    {
        QmlTestView view({600, 300});
        // The action named iconAction takes its focus state from a separate item through
        // focusNode, while the labelled one uses its own focus. The changes list therefore records
        // what happens to the outside node.
        QVERIFY(view.load(QStringLiteral(R"(
FocusScope {
    property var changes: []
    property int taps: 0
    Item { id: node; objectName: "node"; activeFocusOnTab: true }
    Column {
        PageAction {
            objectName: "iconAction"
            iconName: "play_arrow"
            focusNode: node
            onFocusChange: (f) => changes = changes.concat([f])
        }
        PageAction { objectName: "labelled"; iconName: "shuffle"; label: "Shuffle Play"; onTapped: taps += 1 }
    }
})")));
        QQuickItem* action = view.get(QStringLiteral("iconAction"));
        QVERIFY(!action->property("focused").toBool());
        // The action itself never gets the active focus here, yet it must report and paint itself
        // as focused.
        view.get(QStringLiteral("node"))->forceActiveFocus();
        QVERIFY(action->property("focused").toBool());
        auto* icon = action->findChild<QQuickItem*>(QStringLiteral("pageActionIcon"));
        QCOMPARE(icon->property("color").value<QColor>(), QColor(Qt::black));
        view.get(QStringLiteral("labelled"))->forceActiveFocus();
        QVERIFY(!action->property("focused").toBool());
        QCOMPARE(view.root()->property("changes").toList(), (QVariantList{true, false}));
        QQuickItem* labelled = view.get(QStringLiteral("labelled"));
        QCOMPARE(labelled->findChild<QQuickItem*>(QStringLiteral("pageActionLabel"))->property("color").value<QColor>(),
                 QColor(Qt::black));
        // A focused action is drawn in black on white. The label and the background are checked
        // together, since either colour alone could leave the text unreadable.
        QCOMPARE(labelled->findChild<QQuickItem*>(QStringLiteral("pageActionBackground"))->property("color").value<QColor>(),
                 QColor(Qt::white));
        QTest::keyClick(&view.view(), Qt::Key_Select);
        QTest::keyClick(&view.view(), Qt::Key_Return);
        QCOMPARE(view.root()->property("taps").toInt(), 2);
    }

    void focusableLink()
    {
        QmlTestView view({600, 300});
        // The link's text holds markup on purpose, to check that a name with tags in it is shown
        // letter by letter.
        QVERIFY(view.load(QStringLiteral(R"(
FocusScope {
    property int taps: 0
    FocusableLink { objectName: "link"; text: "<b>Ann</b>"; color: "red"; onTapped: taps += 1 }
})")));
        QQuickItem* link = view.get(QStringLiteral("link"));
        auto* text = link->findChild<QQuickItem*>(QStringLiteral("focusableLinkText"));
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::red));
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        link->forceActiveFocus();
        // While the link has the focus, black replaces the colour it was given, red in this scene.
        QCOMPARE(text->property("color").value<QColor>(), QColor(Qt::black));
        QTest::keyClick(&view.view(), Qt::Key_Enter);
        QCOMPARE(view.root()->property("taps").toInt(), 1);
    }

    void wholeItemPosition_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("expected");
        // a view 300 long over content 0..1000, items 100 long
        QTest::newRow("already shown") << 0.0 << 100.0 << 0.0;
        // The item ends at 450, and 450 - 300 = 150 is the position that puts this end on the
        // view's far edge.
        QTest::newRow("past the far edge: its end on the view's end") << 0.0 << 350.0 << 150.0;
        // The item covers 400 to 500, just before the visible part. Its end is aligned as well,
        // 500 - 300 = 200, so the result is not its start, 400.
        QTest::newRow("before the near edge: also aligned to the end") << 500.0 << 400.0 << 200.0;
        // Aligning the end would give 100 - 300 = -200, which is limited to the lowest position,
        // 0.
        QTest::newRow("never before the start") << 200.0 << 0.0 << 0.0;
        // Aligning the end would give 1050 - 300 = 750, which is limited to the highest position,
        // 700.
        QTest::newRow("never past the end") << 0.0 << 950.0 << 700.0;
    }
    void wholeItemPosition()
    {
        QFETCH(double, position);
        QFETCH(double, start);
        QFETCH(double, expected);
        // The arguments after the position are the view's length, the item's start and length, and
        // the lowest and highest position. The highest is the content less one view: 1000 - 300 =
        // 700.
        QCOMPARE(TvScroll::wholeItemPosition(position, 300, start, 100, 0, 700), expected);
    }

    void scrollIntoViewMovesTheList()
    {
        QmlTestView view({400, 300});
        QVERIFY(view.load(QStringLiteral(R"(
Item {
    ListView {
        objectName: "list"
        width: 300; height: 200
        orientation: ListView.Horizontal
        model: 10
        delegate: TvCoverCard { objectName: "card_" + index; title: "x"; scrollIntoView: true }
    }
})")));
        QQuickItem* list = view.get(QStringLiteral("list"));
        // Focus alone has to move the list; no key is sent and contentX is not set by the test.
        view.get(QStringLiteral("card_2"))->forceActiveFocus();
        // At 60 the far edge of the 300 wide list lies at 360, the end of three cards of 120 side
        // by side, so card_2 is shown whole. On a timeout the message gives the position that was
        // reached.
        QVERIFY2(waitUntil([&] { return qFuzzyCompare(list->property("contentX").toDouble(), 60.0); }),
                 qPrintable(list->property("contentX").toString()));
    }
};

QTEST_MAIN(TestTvControls)
#include "tst_tv_controls.moc"
