/*
 * Covers the shared controls, both their arithmetic and their behaviour on screen: marquee,
 * alphabet index, cross-fading image, ticker, filter sheet and playlist sheet. Pure functions and
 * state objects are checked with tables of numbers; the QML controls are loaded into a test window
 * and driven by mouse or property changes. Timing checks wait for a condition with a limit, or
 * sample an animation as it moves. Tests that open a sheet use the program-wide popup layer and
 * leave it hidden for the next one.
 */
#include "components/controls/alphabet_index_state.h"
#include "components/controls/marquee_layout.h"
#include "components/controls/throttled_ticker.h"
#include "components/popup/popup_layer_controller.h"
#include "components/sheets/filter_section_sizing.h"
#include "model/app_localizations.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::waitUntil;

// When and where a numeric property of an item was each time it changed.
class MoveLog : public QObject {
    Q_OBJECT
public:
    MoveLog(QObject* target, const char* property) : m_target(target), m_property(property)
    {
        m_clock.start();
        // The property is known only by name, so its change signal is looked up in the
        // meta-object. It must exist and have a notify signal, or the connection below records
        // nothing.
        const QMetaProperty meta = target->metaObject()->property(target->metaObject()->indexOfProperty(property));
        connect(target, meta.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("moved()")));
    }
    // Time between the first and the last recorded change, not since construction; with fewer than
    // two samples there is no span and the result is 0.
    qint64 spanMs() const { return m_samples.size() < 2 ? 0 : m_samples.last().first - m_samples.first().first; }
    qreal distance() const { return m_samples.size() < 2 ? 0 : m_samples.last().second - m_samples.first().second; }

public slots:
    // Takes the time and the value together at the moment of the change, so the speed worked out
    // from them does not depend on when the test gets to look.
    void moved() { m_samples.append({m_clock.elapsed(), m_target->property(m_property).toReal()}); }

private:
    QObject* m_target;
    const char* m_property;
    QElapsedTimer m_clock;
    QList<QPair<qint64, qreal>> m_samples;
};

class TestSharedControls : public QObject {
    Q_OBJECT

private slots:
    void init() { setAppLocale(QLocale(QLocale::English)); }

    void marqueeMetrics_data()
    {
        QTest::addColumn<double>("content");
        QTest::addColumn<double>("box");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("overflowing");
        QTest::addColumn<double>("leading");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("durationMs");
        // 510 px at 40 × 1.72 = 68.8 px/s: 7412.79 ms, rounded down.
        QTest::newRow("200 px too wide") << 500.0 << 300.0 << true << true << 0.0 << 10.0 << 510.0 << 7412;
        // Without a loop the text travels only its overflow, 500 - 300 = 200 px; at 68.8 px/s that
        // is 2906.98 ms, rounded down to 2906.
        QTest::newRow("too wide, no loop") << 500.0 << 300.0 << false << true << 0.0 << 10.0 << 200.0 << 2906;
        // The free 200 px are split to centre the text, which gives 100 px in front; distance and
        // duration are 0 because nothing scrolls.
        QTest::newRow("fits: centred, still") << 100.0 << 300.0 << true << false << 100.0 << 200.0 << 0.0 << 0;
        // Equal widths count as fitting: the comparison with the box must be strict, or a text
        // that just fits would scroll.
        QTest::newRow("exactly fits") << 300.0 << 300.0 << true << false << 0.0 << 10.0 << 0.0 << 0;
    }

    void marqueeMetrics()
    {
        QFETCH(double, content);
        QFETCH(double, box);
        QFETCH(bool, loop);
        QFETCH(bool, overflowing);
        QFETCH(double, leading);
        QFETCH(double, gap);
        QFETCH(double, distance);
        QFETCH(int, durationMs);
        // The 40 is the speed setting, which the rows turn into 68.8 px/s. The name is qualified
        // because this test method hides the function of the same name.
        const MarqueeMetrics m = velorin::marqueeMetrics(content, box, 40, loop, true);
        QCOMPARE(m.overflowing, overflowing);
        QCOMPARE(m.leadingSpace, leading);
        QCOMPARE(m.gap, gap);
        QCOMPARE(m.distance, distance);
        QCOMPARE(m.durationMs, durationMs);
    }

    // On screen: fitting text is centred and never moves; text 200 px wider than its 300 px box
    // starts 1 s after layout and runs at 68.8 px/s, its second copy following 10 px behind.
    void marqueeOnScreen_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("fits") << 120 << false;
        QTest::newRow("200 px wider") << 500 << true;
    }

    void marqueeOnScreen()
    {
        QFETCH(int, contentWidth);
        QFETCH(bool, scrolls);
        QmlTestView view({400, 100});
        QVERIFY(view.load(QStringLiteral(
            "Item { MarqueeText { objectName: 'marquee'; width: 300; height: 20\n"
            "  content: Component { Rectangle { implicitWidth: %1; implicitHeight: 20; color: 'red' } } } }")
                              .arg(contentWidth)));
        QQuickItem* marquee = view.get(QStringLiteral("marquee"));
        QObject* delay = marquee->findChild<QObject*>(QStringLiteral("marqueeStartDelay"));
        QObject* scroll = marquee->findChild<QObject*>(QStringLiteral("marqueeScroll"));
        QVERIFY(delay && scroll);
        QCOMPARE(delay->property("interval").toInt(), 1000);
        QQuickItem* content = view.get(QStringLiteral("marqueeContent"));
        QQuickItem* copy = view.get(QStringLiteral("marqueeCopy"));
        if (!scrolls) {
            // Mapped into the marquee's own coordinates: 120 px of content in a 300 px box must
            // start at 90 px.
            QCOMPARE(content->mapToItem(marquee, {0, 0}).x(), (300.0 - contentWidth) / 2);
            // Fitting text needs no second copy, so the copy's loader must hold no item.
            QVERIFY(!copy->property("item").value<QObject*>());
            // Longer than the 1000 ms start delay, so a scroll started by mistake would have moved
            // the position.
            QTest::qWait(1300);
            QCOMPARE(marquee->property("scrollPosition").toReal(), 0.0);
            QVERIFY(!scroll->property("running").toBool());
            return;
        }
        // Before the delay has run out nothing moves.
        QVERIFY(delay->property("running").toBool() || scroll->property("running").toBool());
        // On a slow machine the delay may have run out already, so the position is compared with 0
        // only while the delay is still running.
        if (delay->property("running").toBool())
            QCOMPARE(marquee->property("scrollPosition").toReal(), 0.0);
        QCOMPARE(copy->x() - content->x(), contentWidth + 10.0);
        QVERIFY(waitUntil([&] { return marquee->property("scrollPosition").toReal() > 0; }, 3000));
        // One round moves the text by its width plus the 10 px gap, 510 px here, which puts the
        // copy exactly where the text began.
        QCOMPARE(scroll->property("to").toReal(), contentWidth + 10.0);
        QCOMPARE(scroll->property("duration").toInt(), int(std::floor((contentWidth + 10) / 68.8 * 1000)));
        // The position follows the animation's clock: sample it over half a second, each sample
        // taken as the animation moves it (a loaded machine draws few frames; a reading between two
        // would count the time since the last one as time standing still).
        MoveLog moves(marquee, "scrollPosition");
        QVERIFY(waitUntil([&] { return moves.spanMs() >= 500; }, 10000));
        const double speed = moves.distance() / (moves.spanMs() / 1000.0);
        // The bounds are wide around the nominal 68.8 px/s to allow for uneven frames, yet they
        // still tell a wrong speed factor or a standing text apart.
        QVERIFY2(speed > 40 && speed < 100, qPrintable(QString::number(speed)));
    }

    void alphabetIndexDrag_data()
    {
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("selectCalls");
        QTest::addColumn<double>("centreY");
        QTest::newRow("first cell") << QList<double>{4} << 0 << 1 << 9.0;
        // With 18 px cells, y 4, 20 and 40 fall into cells 0, 1 and 2. That makes three select
        // calls, and the last centre is 2 × 18 + 9 = 45.
        QTest::newRow("down to the third") << QList<double>{4, 20, 40} << 2 << 3 << 45.0;
        // 40 and 60 select cells 2 and 3. The four cells end at 72 px, so 300 keeps cell 3 and
        // adds no call, which leaves two.
        QTest::newRow("past the last keeps it") << QList<double>{40, 60, 300} << 3 << 2 << 63.0;
        // Above the first cell nothing is selected, so the index stays -1 and no signal is sent.
        QTest::newRow("above the first") << QList<double>{-5} << -1 << 0 << 0.0;
    }

    void alphabetIndexDrag()
    {
        QFETCH(QList<double>, positions);
        QFETCH(int, selected);
        QFETCH(int, selectCalls);
        QFETCH(double, centreY);
        AlphabetIndexState state;
        state.setProperty("count", 4);
        state.setProperty("cellHeight", 18.0);
        QSignalSpy selects(&state, &AlphabetIndexState::select);
        QSignalSpy ends(&state, &AlphabetIndexState::ended);
        for (double y : positions)
            state.dragTo(y, QPointF(5, 0));
        QCOMPARE(state.selectedIndex(), selected);
        // The pointer position follows the raw y, even when it lies outside the cells and the
        // selection stays put.
        QCOMPARE(state.pointerY(), positions.last());
        QCOMPARE(selects.count(), selectCalls);
        // The signal carries the centre of the cell, not the pointer's y; the x of 5 comes through
        // from the origin passed to dragTo.
        if (selectCalls > 0)
            QCOMPARE(selects.last().at(1).toPointF(), QPointF(5, centreY));
        state.endDrag();
        QCOMPARE(state.selectedIndex(), -1);
        QCOMPARE(ends.count(), 1);
    }

    void alphabetIndexBarByMouse()
    {
        QmlTestView view({200, 400});
        QVERIFY(view.load(QStringLiteral(
            "Item { property int ends: 0; property var last\n"
            "  AlphabetIndexBar { objectName: 'bar'; y: 20; letters: ['A', 'B', 'C']\n"
            "    onSelect: (i, c) => parent.last = [i, c.y]; onEnd: parent.ends++ } }")));
        QQuickItem* bar = view.get(QStringLiteral("bar"));
        const QRectF rect = QmlTestView::sceneRect(bar);
        // Dragging down past the last letter keeps "C"; the release clears the selection.
        QTest::mousePress(&view.view(), Qt::LeftButton, {}, QPoint(int(rect.center().x()), int(rect.top() + 4)));
        // Three letters of 18 px make 54 px, so the moves from 60 px on are past the last letter
        // and must leave the selection at index 2.
        for (int y = 10; y <= 120; y += 10)
            QTest::mouseMove(&view.view(), QPoint(int(rect.center().x()), int(rect.top() + y)));
        QCOMPARE(bar->property("selectedIndex").toInt(), 2);
        const QVariantList last = view.root()->property("last").toList();
        QCOMPARE(last.at(0).toInt(), 2);
        // Bar offset 20, two full cells of 18 and half a cell of 9 give 65, so the reported point
        // is in the parent's coordinates.
        QCOMPARE(last.at(1).toReal(), 20 + 2 * 18 + 9.0);
        QTest::mouseRelease(&view.view(), Qt::LeftButton, {}, QPoint(int(rect.center().x()), int(rect.top() + 120)));
        QCOMPARE(bar->property("selectedIndex").toInt(), -1);
        QCOMPARE(view.root()->property("ends").toInt(), 1);
    }

    void crossFadeEndsOnTheLastFlip()
    {
        QmlTestView view({200, 200});
        QVERIFY(view.load(QStringLiteral("CrossFadeImage { width: 200; height: 200; showA: true }")));
        QQuickItem* a = view.get(QStringLiteral("crossFadeA"));
        QQuickItem* b = view.get(QStringLiteral("crossFadeB"));
        view.root()->setProperty("showA", false);
        // Flips back soon after the first change, so that a fade still under way has to be turned
        // round.
        QTest::qWait(150);
        view.root()->setProperty("showA", true);
        QVERIFY(waitUntil([&] { return a->opacity() == 1.0 && b->opacity() == 0.0; }, 2000));
        // Waits beyond the end state, so that a leftover animation from the first flip would have
        // time to spoil the opacities.
        QTest::qWait(600);
        QCOMPARE(a->opacity(), 1.0);
        QCOMPARE(b->opacity(), 0.0);
    }

    void throttledTickerSteps()
    {
        ThrottledTicker ticker;
        QList<qint64> elapsed;
        QElapsedTimer clock;
        QList<qint64> wall;
        connect(&ticker, &ThrottledTicker::tick, this, [&](qint64 ms) {
            elapsed << ms;
            wall << clock.elapsed();
            // Stops the ticker from inside its own tick; the count below shows that no fifth tick
            // was already on its way.
            if (elapsed.size() == 4)
                ticker.setActive(false);
        });
        clock.start();
        ticker.setActive(true);
        QVERIFY(waitUntil([&] { return !ticker.active(); }, 3000));
        QTest::qWait(100);
        QCOMPARE(elapsed.size(), 4);  // no tick after it was stopped
        QCOMPARE(elapsed.first(), 0);
        // One millisecond of tolerance, since both times are whole milliseconds and rounding can
        // shorten a measured gap.
        for (int i = 1; i < wall.size(); ++i)
            QVERIFY2(wall[i] - wall[i - 1] >= ThrottledTicker::stepMs - 1, qPrintable(QString::number(wall[i] - wall[i - 1])));
    }

    void filterSectionSize_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("panelHeight");  // NaN: the panel's default
        QTest::addColumn<bool>("scrolls");
        const double nan = std::nan("");
        QTest::newRow("portrait, 3 options") << 3 << 600.0 << 1000.0 << 0.0 << 214.0 << false;
        // The inset is added to the height, 214 + 24 = 238, so the options keep the room they have
        // without it.
        QTest::newRow("portrait, 3 options, inset") << 3 << 600.0 << 1000.0 << 24.0 << 238.0 << false;
        QTest::newRow("portrait, 20 options") << 20 << 600.0 << 1000.0 << 0.0 << nan << true;
        QTest::newRow("landscape, 3 options") << 3 << 1000.0 << 600.0 << 0.0 << nan << false;
        QTest::newRow("landscape, 20 options") << 20 << 1000.0 << 600.0 << 0.0 << nan << true;
    }

    void filterSectionSize()
    {
        QFETCH(int, options);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, inset);
        QFETCH(double, panelHeight);
        QFETCH(bool, scrolls);
        const FilterSectionSize size = velorin::filterSectionSize(options, width, height, inset);
        // NaN never equals itself, so the default height needs its own test instead of a
        // comparison.
        if (std::isnan(panelHeight))
            QVERIFY(std::isnan(size.panelHeight));
        else
            QCOMPARE(size.panelHeight, panelHeight);
        QCOMPARE(size.scrolls, scrolls);
    }

    void filterSectionInTheLayer_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("options");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("portrait, 3") << QSize(600, 1000) << 3 << 214.0 << false;
        // Twenty options do not fit, so the sheet takes its default height, which in this window
        // is half of 1000 px, and its list can be scrolled.
        QTest::newRow("portrait, 20") << QSize(600, 1000) << 20 << 500.0 << true;
        QTest::newRow("landscape, 3") << QSize(1000, 600) << 3 << 600.0 << false;
    }

    void filterSectionInTheLayer()
    {
        QFETCH(QSize, window);
        QFETCH(int, options);
        QFETCH(double, height);
        QFETCH(bool, interactive);
        QmlTestView view(window);
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "Component { id: sheet\n"
            "  FilterSection { title: 'Filter by Decade'\n"
            "    options: { const o = []; for (let i = 0; i < %1; ++i) o.push({ label: 'Option ' + i, enabled: i !== 1,"
            " mark: i === 0 ? 'check_circle' : '' }); return o }\n"
            "    onSelected: (i) => root.chosen.push(i) } }\n"
            "Component.onCompleted: PopupLayer.show(sheet)").arg(options),
            QStringLiteral("id: root; property var chosen: []"))));
        QQuickItem* section = nullptr;
        QVERIFY(waitUntil([&] { return (section = view.find(QStringLiteral("filterSection"), true)) != nullptr; }));
        QCOMPARE(section->height(), height);
        // The sheet has slid in.
        QVERIFY(waitUntil([&] { return QmlTestView::sceneRect(section).bottom() <= window.height() + 0.5; }));
        QCOMPARE(view.get(QStringLiteral("filterSectionList"))->property("interactive").toBool(), interactive);
        const QList<QQuickItem*> rows = view.findAll(QStringLiteral("filterOption"), true);
        // Rows outside a scrolling list's view may not exist as items, so at least three are asked
        // for, not the full number of options.
        QVERIFY(rows.size() >= 3);
        view.click(rows.at(1));  // disabled
        view.click(rows.at(2));
        QTest::qWait(50);
        // A single entry proves two things at once: the disabled row 1 reported nothing, and row 2
        // reported its index once.
        QCOMPARE(view.root()->property("chosen").toList(), QVariantList{2});
        QVERIFY(PopupLayer::instance().isOpen());  // the page closes it, not the sheet
        // The layer outlives this test's window, so it has to be empty again before the next row
        // shows its sheet.
        PopupLayer::instance().hide();
        QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }));
    }

    void createPlaylistClosesTheSheetFirst()
    {
        QmlTestView view({1000, 600});
        // The handler stores the layer's open state before it stores the songs. Once asked is set,
        // openWhenAsked is therefore already final. It starts as true, so a false can only come
        // from the handler.
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "Component { id: sheet\n"
            "  AddToPlaylistPanel { songs: ['a', 'b']\n"
            "    onCreatePlaylistRequested: (songs) => { root.openWhenAsked = PopupLayer.open; root.asked = songs } } }\n"
            "Component.onCompleted: PopupLayer.show(sheet)"),
            QStringLiteral("id: root; property var asked: null; property bool openWhenAsked: true"))));
        QQuickItem* button = nullptr;
        QVERIFY(waitUntil([&] { return (button = view.find(QStringLiteral("createPlaylistButton"), true)) != nullptr; }));
        QCOMPARE(view.get(QStringLiteral("addToPlaylistTitle"))->property("text").toString(), QStringLiteral("Add"));
        view.click(button);
        QVERIFY(waitUntil([&] { return !view.root()->property("asked").isNull(); }));
        QCOMPARE(view.root()->property("asked").toStringList(), (QStringList{"a", "b"}));
        QCOMPARE(view.root()->property("openWhenAsked").toBool(), false);
        QVERIFY(waitUntil([] { return !PopupLayer::instance().isVisible(); }));
    }
};

QTEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
