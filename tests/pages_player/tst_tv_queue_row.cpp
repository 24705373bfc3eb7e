/*
 * Tests the TV queue row with the keyboard alone: arrow keys move the focus between cards, and
 * Return plays a card's song or toggles the one playing. TvRow starts a queue of six songs on a
 * fake backend and shows it through a PlayQueueList, with simple rectangles as cards. A key press
 * travels from the view to the focused card or the row, and its effect is read from focusedIndex,
 * the card's active focus or the controller's current item.
 */
#include "base/app_events.h"
#include "pages/player_bar/play_queue_list.h"

#include "support/qml_test_view.h"
#include "support/queue_fixture.h"

#include <QtTest>

using namespace velorin;
using velorin::test::QmlTestView;

namespace {

// A queue of six songs playing from the first, shown by a row of plain cards 200 wide in a
// view that fits four of them.
struct TvRow {
    // Songs are stored before the queue is started from them. The backend calls made while
    // starting are cleared, so the record begins empty for the test.
    TvRow()
    {
        for (int i = 0; i < 6; ++i)
            rows << test::songRow(QString::number(i));
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.backend->calls.clear();
    }
    bool load()
    {
        // Each key the row hands on through its leave signal is added to leftWith, by assigning a
        // new array, since a change inside a var property's array gives no notification. A card's
        // name carries its index, so cardHasFocus() can find it.
        return view.load(QStringLiteral(
                             "Item {\n"
                             "property QtObject rowQueue\n"
                             "property var leftWith: []\n"
                             "TvQueueRow {\n"
                             "  id: row; width: 860; height: 240; queue: rowQueue; focus: true\n"
                             "  onLeave: (key) => leftWith = leftWith.concat([key])\n"
                             "  card: Component { Rectangle {\n"
                             "    implicitWidth: 200; focus: true\n"
                             "    objectName: 'card' + cardIndex\n"
                             "    color: activeFocus ? 'white' : 'grey'\n"
                             "    Keys.onReturnPressed: row.play(cardIndex)\n"
                             "  } }\n"
                             "}\n"
                             "}"),
                         {{"rowQueue", QVariant::fromValue(&queue)}});
    }
    QQuickItem* row() const { return view.get(QStringLiteral("tvQueueRow")); }
    int focusedIndex() const { return row()->property("focusedIndex").toInt(); }
    // A card that is not found counts as not focused, so callers can wait on this while the list
    // is still creating cards.
    bool cardHasFocus(int index) const
    {
        QQuickItem* card = view.find(QStringLiteral("card%1").arg(index));
        return card && card->hasActiveFocus();
    }

    test::QueueFixture f;
    QList<SongRow> rows;
    // The queue is built on the service of `f` and the view shows the queue, so the order of these
    // three members matters.
    PlayQueueList queue{f.service, [](const QueueItem&) { return true; }};
    QmlTestView view{QSize(900, 300)};
};

} // namespace

class TestTvQueueRow : public QObject {
    Q_OBJECT

private slots:
    void arrowsMoveTheFocusedCardWithinTheQueue()
    {
        TvRow t;
        QVERIFY(t.load());
        t.row()->forceActiveFocus();
        QVERIFY(test::waitUntil([&] { return t.cardHasFocus(0); }));

        for (int i = 1; i <= 5; ++i) {
            t.view.pressKey(Qt::Key_Right);
            QCOMPARE(t.focusedIndex(), i);
            QVERIFY(test::waitUntil([&] { return t.cardHasFocus(i); }));
        }
        // the last card keeps the focus, and the row has scrolled it into view
        t.view.pressKey(Qt::Key_Right);
        QCOMPARE(t.focusedIndex(), 5);
        QQuickItem* list = t.view.get(QStringLiteral("tvQueueCards"));
        // Four cards of 200 fit into the width of 860, so the sixth can only be in view if the
        // list has scrolled.
        QVERIFY(list->property("contentX").toDouble() > 0);

        for (int i = 4; i >= 0; --i)
            t.view.pressKey(Qt::Key_Left);
        QCOMPARE(t.focusedIndex(), 0);
        QVERIFY(test::waitUntil([&] { return t.cardHasFocus(0); }));
        // left on the first card: back to the row's start
        list->setProperty("contentX", 300);
        t.view.pressKey(Qt::Key_Left);
        QCOMPARE(t.focusedIndex(), 0);
        // The start is compared with originX, because a list view's content need not begin at 0.
        QCOMPARE(list->property("contentX").toDouble(), list->property("originX").toDouble());

        t.view.pressKey(Qt::Key_Up);
        t.view.pressKey(Qt::Key_Down);
        const QVariantList left = t.view.root()->property("leftWith").toList();
        // Only Up and Down are handed on: the Right press on the last card and the Left press on
        // the first must not appear here.
        QCOMPARE(left, (QVariantList{int(Qt::Key_Up), int(Qt::Key_Down)}));
    }

    void aPressedCardPlaysItsSongOrTogglesThePlayingOne()
    {
        TvRow t;
        QVERIFY(t.load());
        t.row()->forceActiveFocus();
        QVERIFY(test::waitUntil([&] { return t.cardHasFocus(0); }));
        t.view.pressKey(Qt::Key_Right);
        t.view.pressKey(Qt::Key_Right);
        t.view.pressKey(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return t.f.controller->currentItem()->itemId == "2"; }));
        t.f.settle();
        // Playback must have started before the next Return, which is expected to pause; sent
        // earlier, it could not be told from a start.
        QVERIFY(test::waitUntil([&] { return t.f.backend->playing; }));

        // the playing card keeps the focus through the song change, and toggles
        QVERIFY(t.cardHasFocus(2));
        t.view.pressKey(Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return !t.f.backend->playing; }));
        QCOMPARE(t.f.controller->currentItem()->itemId, QString("2"));
    }
};

QTEST_MAIN(TestTvQueueRow)
#include "tst_tv_queue_row.moc"
