// Focus across the rows of a TV page, driven by real key events: which item a row gives the
// focus to when it is entered, when a key counts as an edge move, and what a held key does.
#include "components/tv/tv_focus_tracking.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

namespace {

// Three rows of 6, 8 and 2 items; Down and Up move between rows as the home page does, every
// other edge key is logged.
const char* kRows = R"(
Item {
    id: root
    property var edges: []
    property var chosen: []
    property alias tracking: tracking
    function rowScope(i) { return [row0, row1, row2][i] }
    function enter(i) { rowScope(i).forceActiveFocus() }

    TvFocusTracking {
        id: tracking
        pageScope: page
        sectionScopes: [row0, row1, row2]
        edgeMove: function(key) {
            const rows = [row0, row1, row2]
            const at = rows.indexOf(tracking.focusedScope())
            if (key === Qt.Key_Down && at < rows.length - 1) { rows[at + 1].forceActiveFocus(); return true }
            if (key === Qt.Key_Up && at > 0) { rows[at - 1].forceActiveFocus(); return true }
            root.edges = root.edges.concat([key])
            return true
        }
    }

    component TestRow: FocusScope {
        id: row
        property int count
        property string name
        property QtObject tracker
        readonly property Item tvView: list
        width: 900
        height: 60
        onActiveFocusChanged: if (activeFocus) row.tracker.restoreTvFocus(row)
        ListView {
            id: list
            anchors.fill: parent
            orientation: ListView.Horizontal
            spacing: 10
            model: row.count
            delegate: Rectangle {
                required property int index
                readonly property int tvIndex: index
                objectName: row.name + "_" + index
                width: 50; height: 50
                focus: ListView.isCurrentItem
                color: activeFocus ? "white" : "grey"
                onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
                // a TV control acts at the key-up of select and Menu
                Keys.onReleased: (event) => {
                    event.accepted = event.key === Qt.Key_Return || event.key === Qt.Key_Menu
                    if (event.accepted)
                        root.chosen = root.chosen.concat([objectName + ":" + event.key])
                }
            }
        }
    }

    FocusScope {
        id: page
        anchors.fill: parent
        focus: true
        Column {
            TestRow { id: row0; name: "a"; tracker: tracking; count: 6 }
            TestRow { id: row1; name: "b"; tracker: tracking; count: 8 }
            TestRow { id: row2; name: "c"; tracker: tracking; count: 2 }
        }
    }
}
)";

// Loads the three-row scene and drives it. The tracking object belongs to the scene, so the
// pointer is good only after load() has returned true and while the view lives.
struct Rows {
    // Large enough for the 900 wide rows. Even the longest, 8 items with a pitch of 60, fits
    // without scrolling, so the tests see focus moves alone.
    QmlTestView view{{1000, 400}};
    TvFocusTracking* tracking = nullptr;

    bool load()
    {
        if (!view.load(QString::fromLatin1(kRows)))
            return false;
        // The conversion gives null if the alias does not hold a TvFocusTracking, and load() then
        // reports failure before a test can use the pointer.
        tracking = view.root()->property("tracking").value<TvFocusTracking*>();
        return tracking != nullptr;
    }
    // Gives the focus to the row's scope without a key. The row's onActiveFocusChanged then asks
    // the tracker to pick the item, the same path that Down and Up take through edgeMove.
    void enter(int row) { QMetaObject::invokeMethod(view.root(), "enter", Q_ARG(QVariant, row)); }
    // Items are named by row and index, such as b_3 for the fourth item of the second row. With no
    // focus item the result is empty and matches none of them.
    QString focused() const
    {
        QQuickItem* item = view.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    QVariantList edges() const { return view.root()->property("edges").toList(); }
    void key(Qt::Key k) { QTest::keyClick(&view.view(), k); }
    // keyClick cannot mark an event as auto-repeat, so a held key is made up from press() and
    // release() with the flag set by hand.
    void press(Qt::Key k, bool repeat)
    {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
        // sendEvent delivers before it returns, so the event may live on the stack and the focus
        // can be read straight afterwards.
        QCoreApplication::sendEvent(&view.view(), &event);
    }
    void release(Qt::Key k, bool repeat)
    {
        QKeyEvent event(QEvent::KeyRelease, k, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&view.view(), &event);
    }
};

} // namespace

class TestTvFocusTracking : public QObject {
    Q_OBJECT

private slots:
    void firstVisitFocusesTheFirstItem()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(0);
        QCOMPARE(rows.focused(), QStringLiteral("a_0"));
    }

    void downKeepsTheColumn_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("expected");
        // Row b has 8 items, so column 3 exists there and is kept.
        QTest::newRow("longer row below: same column") << 3 << 1 << QStringLiteral("b_3");
        // The second Down goes from b_3 to row c, which has 2 items; column 3 is cut down to its
        // last index, 1.
        QTest::newRow("shorter row below: its last item") << 3 << 2 << QStringLiteral("c_1");
        QTest::newRow("first column stays first") << 0 << 2 << QStringLiteral("c_0");
    }
    void downKeepsTheColumn()
    {
        QFETCH(int, steps);
        QFETCH(int, downs);
        QFETCH(QString, expected);
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(0);
        for (int i = 0; i < steps; ++i)
            rows.key(Qt::Key_Right);
        // Makes sure the start column is right, so that a failure further down points at the move
        // between rows.
        QCOMPARE(rows.focused(), QStringLiteral("a_%1").arg(steps));
        for (int i = 0; i < downs; ++i)
            rows.key(Qt::Key_Down);
        QCOMPARE(rows.focused(), expected);
        // edgeMove logs just the keys it finds no row for, so an empty log means that no Right hit
        // an edge and that each Down found a row below.
        QVERIFY(rows.edges().isEmpty());
    }

    void aKeyThatMovesTheFocusIsNoEdgeMove()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(0);
        rows.key(Qt::Key_Left);  // nothing left of the first item
        QCOMPARE(rows.edges(), QVariantList{int(Qt::Key_Left)});
        rows.key(Qt::Key_Right);
        QCOMPARE(rows.focused(), QStringLiteral("a_1"));
        // The column is remembered from a move inside the row, ready for the next change of row.
        QCOMPARE(rows.tracking->rememberedIndex(), 1);
        rows.key(Qt::Key_Left);
        QCOMPARE(rows.focused(), QStringLiteral("a_0"));
        QCOMPARE(rows.edges().size(), 1);  // the earlier key-down item is no reason for an edge
        rows.key(Qt::Key_Up);              // the first row: the page's owner gets Up
        // edgeMove is offered this Up as well, but row 0 has none above it, so the key falls
        // through to the log.
        QCOMPARE(rows.edges(), (QVariantList{int(Qt::Key_Left), int(Qt::Key_Up)}));
    }

    // The page's edge handler takes every key it is offered; select and Menu still reach the
    // focused control, whose key-up they are.
    void selectAndMenuAreTheFocusedControls()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(1);
        // Moving off the first item shows that the keys reach the item with the focus, b_1, and
        // not simply the start of the row.
        rows.key(Qt::Key_Right);
        rows.key(Qt::Key_Return);
        rows.key(Qt::Key_Menu);
        QCOMPARE(rows.view.root()->property("chosen").toList(),
                 (QVariantList{QStringLiteral("b_1:%1").arg(int(Qt::Key_Return)), QStringLiteral("b_1:%1").arg(int(Qt::Key_Menu))}));
        QVERIFY(rows.edges().isEmpty());
    }

    void aHeldKeyMovesWithoutEdgeMoves()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(0);
        // One real press and 8 repeats ask for 9 moves, while row a has room for 5, from a_0 to
        // a_5. The surplus repeats must not reach the edge handler.
        rows.press(Qt::Key_Right, false);
        for (int i = 0; i < 8; ++i) {
            // While held, the key arrives as pairs of release and press that both carry the repeat
            // flag. The one release without the flag, after the loop, is the real key-up.
            rows.release(Qt::Key_Right, true);
            rows.press(Qt::Key_Right, true);
        }
        rows.release(Qt::Key_Right, false);
        QCOMPARE(rows.focused(), QStringLiteral("a_5"));
        QVERIFY(rows.edges().isEmpty());  // the repeats ran into the end, the release moved from a_0
        QCOMPARE(rows.tracking->rememberedIndex(), 5);
    }

    void enteringARowAgain()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(1);
        // Seven steps from b_0 reach the last of 8 items and leave 7 as the remembered column,
        // which row a, ending at 5, does not have.
        for (int i = 0; i < 7; ++i)
            rows.key(Qt::Key_Right);
        QCOMPARE(rows.focused(), QStringLiteral("b_7"));
        // a remembered column past the row's end: its last item
        rows.enter(0);
        QCOMPARE(rows.focused(), QStringLiteral("a_5"));
        // no remembered column: the row's own last item
        rows.key(Qt::Key_Left);
        // The Left before this went to a_4. Were that column still remembered, row b would open on
        // b_4, so b_7 below proves that it falls back to the item the row itself last had.
        rows.tracking->forget();
        rows.enter(1);
        QCOMPARE(rows.focused(), QStringLiteral("b_7"));
    }

    void aKeyUpWithTheFocusOutsideTheRowIsIgnored()
    {
        Rows rows;
        QVERIFY(rows.load());
        rows.enter(0);
        QVariant scope;
        // A function declared in QML takes and returns QVariant when called from C++, so the row
        // is fetched as one and unpacked afterwards.
        QMetaObject::invokeMethod(rows.view.root(), "rowScope", Q_RETURN_ARG(QVariant, scope), Q_ARG(QVariant, 1));
        auto* row1 = scope.value<QQuickItem*>();
        QVERIFY(row1);
        // The handlers are called directly because a real key event goes to the row with the
        // focus, which is row 0. For row 1 both must answer false, leaving the key unhandled.
        QVERIFY(!rows.tracking->handleKeyDown(row1, false));
        QVERIFY(!rows.tracking->handleKeyUp(row1, Qt::Key_Left, false));
        // -1 stands for no remembered column; entering row 0 without a key has not set one either.
        QCOMPARE(rows.tracking->rememberedIndex(), -1);
        QVERIFY(rows.edges().isEmpty());
    }

    void focusIndexOf()
    {
        QmlTestView view;
        QVERIFY(view.load(QStringLiteral(R"(
Item {
    Item { objectName: "tagged"; property int tvIndex: 4
        Item { objectName: "inner" } }
    Item { objectName: "plain" }
})")));
        QCOMPARE(TvFocusTracking::focusIndexOf(view.get(QStringLiteral("tagged"))), QVariant(4));
        // The inner item has no tvIndex of its own, so its index comes from the item around it.
        QCOMPARE(TvFocusTracking::focusIndexOf(view.get(QStringLiteral("inner"))), QVariant(4));
        // Without an index the answer is an invalid QVariant and not 0, because 0 is the index of
        // a row's first item.
        QVERIFY(!TvFocusTracking::focusIndexOf(view.get(QStringLiteral("plain"))).isValid());
        QVERIFY(!TvFocusTracking::focusIndexOf(nullptr).isValid());
    }
};

QTEST_MAIN(TestTvFocusTracking)
#include "tst_tv_focus_tracking.moc"
