/*
 * Checks the rules behind the TV now-playing page without loading any QML: the idle wait that
 * leads to immersive mode, the answers to keys at the edges of the control grid, the panel
 * buttons, the screen-awake request and the seek bar's preview. The controller tests go through
 * Page, whose clock moves by hand, so long waits take no real time. They tell the controller which
 * entry has the focus, send a key and compare the action code it returns. The seek bar tests feed
 * progress through the player service's signals and read the calls that reach the fake backend.
 */
#include "pages/tv_now_playing/tv_now_playing_controller.h"
#include "pages/tv_now_playing/tv_seek_bar_state.h"

#include "support/queue_fixture.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

// A page on a driven clock with a popup layer the test opens and closes; the screen inhibitor
// has no bus, so its requests are counted only.
struct Page {
    // Starts fully visible, since a page with a visible fraction of 0 runs no idle wait and holds
    // no screen-awake request.
    explicit Page(bool embedded = false)
    {
        TvNowPlayingEnvironment env;
        env.popupOpen = [this] { return popupOpen; };
        env.closeFullScreenPlayer = [this] { ++closedFullScreen; };
        env.inhibitor = &inhibitor;
        env.clock = &clock;
        controller = std::make_unique<TvNowPlayingController>(env);
        controller->setEmbedded(embedded);
        controller->setVisibleFraction(1.0);
    }
    // The idle timer's end after `by` without a key.
    void wait(std::chrono::milliseconds by)
    {
        // The clock moves first, so that checkIdle() judges by the new time.
        clock.advance(by);
        controller->checkIdle();
    }

    ManualSteadyClock clock;
    ScreenAwakeInhibitor inhibitor{QDBusConnection(QStringLiteral("no bus"))};
    bool popupOpen = false;
    int closedFullScreen = 0;
    // Declared last and so destroyed first: its end releases the inhibitor and adds to
    // closedFullScreen, which both have to exist still.
    std::unique_ptr<TvNowPlayingController> controller;
};

} // namespace

class TestTvNowPlayingController : public QObject {
    Q_OBJECT

private slots:
    void immersiveModeFollowsFifteenSecondsWithoutAKey()
    {
        Page p;
        QSignalSpy told(p.controller.get(), &TvNowPlayingController::immersiveToggled);
        QSignalSpy focusPlay(p.controller.get(), &TvNowPlayingController::focusPlayPauseRequested);
        // 14999 ms and 1 ms add up to exactly 15 s, so the limit itself counts as reached, and a
        // check that comes too early does not restart the wait.
        p.wait(14999ms);
        QVERIFY(!p.controller->immersive());
        p.wait(1ms);
        QVERIFY(p.controller->immersive());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toBool(), true);
        QCOMPARE(focusPlay.size(), 1);

        // the first key-up leaves it, focuses play/pause, and the key is then handled as usual
        p.controller->setFocusedEntry(2, 1);
        // Left from column 1 of row 2 is no edge, so the answer is Unhandled: leaving immersive
        // mode does not use up the key.
        QCOMPARE(p.controller->keyReleased(Qt::Key_Left), int(TvNowPlayingController::Unhandled));
        QVERIFY(!p.controller->immersive());
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(1).at(0).toBool(), false);
        QCOMPARE(focusPlay.size(), 2);

        // a key restarts the wait
        p.wait(10s);
        // After the next wait 20 s have passed since immersive mode ended but only 10 s since this
        // key, so the mode stays off. Another 5 s complete the 15.
        p.controller->keyReleased(Qt::Key_Right);
        p.wait(10s);
        QVERIFY(!p.controller->immersive());
        p.wait(5s);
        QVERIFY(p.controller->immersive());
    }

    void immersiveModeIsBlocked_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("popupOpen");
        QTest::addColumn<bool>("immersive");
        // The one case that allows immersive mode. Each case below changes a single condition from
        // it.
        QTest::newRow("first panel") << 0 << true << true << false << true;
        QTest::newRow("similar songs") << 1 << true << true << false << false;
        QTest::newRow("play queue") << 2 << true << true << false << false;
        QTest::newRow("inactive host") << 0 << false << true << false << false;
        QTest::newRow("hidden page") << 0 << true << false << false << false;
        QTest::newRow("popup open") << 0 << true << true << true << false;
    }
    void immersiveModeIsBlocked()
    {
        QFETCH(int, panel);
        QFETCH(bool, active);
        QFETCH(bool, visible);
        QFETCH(bool, popupOpen);
        QFETCH(bool, immersive);
        Page p;
        if (panel == 1)
            p.controller->toggleSimilar();
        if (panel == 2)
            p.controller->toggleQueue();
        p.controller->setActive(active);
        p.popupOpen = popupOpen;
        if (!visible) {
            // A hidden page stops the wait itself. The wait below still calls checkIdle() by hand,
            // so that check has to refuse as well.
            p.controller->setVisibleFraction(0);
            QVERIFY(!p.controller->idleWaitRunning());
        }
        p.wait(20s);
        QCOMPARE(p.controller->immersive(), immersive);
    }

    // While a popup is open, a key-up leaves immersive mode on. The same key ends it once the
    // popup is closed.
    void aPopupKeepsImmersiveModeOnAKey()
    {
        Page p;
        p.wait(15s);
        QVERIFY(p.controller->immersive());
        p.popupOpen = true;
        p.controller->keyReleased(Qt::Key_Down);
        QVERIFY(p.controller->immersive());
        p.popupOpen = false;
        p.controller->keyReleased(Qt::Key_Down);
        QVERIFY(!p.controller->immersive());
    }

    // The grid has favourite and play mode in row 0, the seek bar alone in row 1 and five entries
    // in row 2, with play queue in column 4. Handled means that the focus stays at an edge, and
    // Unhandled lets the key take its usual course.
    void keyUpAtTheGridEdges_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("action");
        using C = TvNowPlayingController;
        QTest::newRow("up from favourite enters the panel") << false << 0 << 0 << int(Qt::Key_Up) << int(C::EnterPanel);
        QTest::newRow("up from play mode enters the panel") << false << 0 << 1 << int(Qt::Key_Up) << int(C::EnterPanel);
        QTest::newRow("up from the seek bar moves on") << false << 1 << 0 << int(Qt::Key_Up) << int(C::Unhandled);
        QTest::newRow("down on the last row stays") << false << 2 << 3 << int(Qt::Key_Down) << int(C::Handled);
        QTest::newRow("down from the first row moves on") << false << 0 << 0 << int(Qt::Key_Down) << int(C::Unhandled);
        QTest::newRow("left on column 0 stays") << false << 2 << 0 << int(Qt::Key_Left) << int(C::Handled);
        QTest::newRow("left inside a row moves on") << false << 2 << 2 << int(Qt::Key_Left) << int(C::Unhandled);
        QTest::newRow("right on play queue stays") << false << 2 << 4 << int(Qt::Key_Right) << int(C::Handled);
        QTest::newRow("right on play mode stays") << false << 0 << 1 << int(Qt::Key_Right) << int(C::Handled);
        QTest::newRow("right on the seek bar stays") << false << 1 << 0 << int(Qt::Key_Right) << int(C::Handled);
        QTest::newRow("right inside a row moves on") << false << 2 << 1 << int(Qt::Key_Right) << int(C::Unhandled);
        // Row and column -1 stand for no focused entry, and the edge rules do not apply to it.
        QTest::newRow("no entry yet") << false << -1 << -1 << int(Qt::Key_Up) << int(C::Unhandled);
        QTest::newRow("enter is the entry's") << false << 2 << 1 << int(Qt::Key_Return) << int(C::Unhandled);
        QTest::newRow("back on the route page") << false << 2 << 1 << int(Qt::Key_Back) << int(C::Unhandled);
        QTest::newRow("back when embedded") << true << 2 << 1 << int(Qt::Key_Back) << int(C::ExitUp);
        QTest::newRow("escape when embedded") << true << 0 << 0 << int(Qt::Key_Escape) << int(C::ExitUp);
        // Leaving an embedded page must work even before an entry has the focus.
        QTest::newRow("back when embedded, no entry") << true << -1 << -1 << int(Qt::Key_Back) << int(C::ExitUp);
    }
    void keyUpAtTheGridEdges()
    {
        QFETCH(bool, embedded);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, key);
        QFETCH(int, action);
        Page p(embedded);
        p.controller->setFocusedEntry(row, column);
        QCOMPARE(p.controller->keyReleased(key), action);
        // The action comes with the key's release. The press is claimed just for Back and Escape
        // on an embedded page, the same keys that give ExitUp above.
        QCOMPARE(p.controller->keyPressed(key), embedded && (key == Qt::Key_Back || key == Qt::Key_Escape));
    }

    // Up out of a panel leaves the page upwards. Down and Right return to the control grid at its
    // favourite button.
    void aPanelHandsTheFocusBack()
    {
        Page p;
        QCOMPARE(p.controller->panelLeft(Qt::Key_Up), int(TvNowPlayingController::ExitUp));
        QCOMPARE(p.controller->panelLeft(Qt::Key_Down), int(TvNowPlayingController::FocusFavourite));
        QCOMPARE(p.controller->panelLeft(Qt::Key_Right), int(TvNowPlayingController::FocusFavourite));
    }

    // Index 0 is the first panel, 1 the similar songs and 2 the queue. Pressing the button of the
    // shown panel goes back to 0, and the other button switches directly.
    void panelButtonsSwitchThePanel()
    {
        Page p;
        p.controller->toggleSimilar();
        QCOMPARE(p.controller->panelIndex(), 1);
        QVERIFY(p.controller->similarSelected());
        QVERIFY(!p.controller->queueSelected());
        p.controller->toggleSimilar();
        QCOMPARE(p.controller->panelIndex(), 0);
        QVERIFY(!p.controller->similarSelected() && !p.controller->queueSelected());
        p.controller->toggleSimilar();
        p.controller->toggleQueue();   // straight from the similar songs to the queue
        QCOMPARE(p.controller->panelIndex(), 2);
        QVERIFY(p.controller->queueSelected() && !p.controller->similarSelected());
        p.controller->toggleQueue();
        QCOMPARE(p.controller->panelIndex(), 0);
    }

    void visibilityHoldsTheScreenAwake()
    {
        Page p;
        QVERIFY(p.controller->keepingScreenAwake());
        QCOMPARE(p.inhibitor.holders(), 1);
        p.controller->setVisibleFraction(0);
        QVERIFY(!p.controller->keepingScreenAwake());
        QCOMPARE(p.inhibitor.holders(), 0);
        // A partly visible page holds the request just as a full one does.
        p.controller->setVisibleFraction(0.3);
        QCOMPARE(p.inhibitor.holders(), 1);
        // disposing the page releases the request and closes the full-screen player
        p.controller.reset();
        QCOMPARE(p.inhibitor.holders(), 0);
        QCOMPARE(p.closedFullScreen, 1);
    }

    // A height of 0 is not taken as a measurement. The first positive one, 180, is kept, and the
    // later 220 changes nothing.
    void controlsHeightIsMeasuredOnce()
    {
        Page p;
        p.controller->setControlsHeight(0);
        QCOMPARE(p.controller->controlsHeight(), 0.0);
        p.controller->setControlsHeight(180);
        p.controller->setControlsHeight(220);
        QCOMPARE(p.controller->controlsHeight(), 180.0);
    }

    void clockText_data()
    {
        QTest::addColumn<double>("ms");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << true << "00:00";
        // Part seconds are cut off, not rounded: 9999 ms is shown as 9 s.
        QTest::newRow("seconds") << 9999.0 << true << "00:09";
        QTest::newRow("minutes") << 61000.0 << true << "01:01";
        // 3723 s are 62 minutes and 3 seconds. Minutes run past 59, as there is no hours field.
        QTest::newRow("past an hour") << 3723000.0 << true << "62:03";
        QTest::newRow("no progress yet") << 5000.0 << false << "00:00";
    }
    void clockText()
    {
        QFETCH(double, ms);
        QFETCH(bool, known);
        QFETCH(QString, text);
        QCOMPARE(TvNowPlayingController::clockText(ms, known), text);
    }

    void seekBarPreviewsBeforeItSeeks()
    {
        test::QueueFixture f;
        const QList<SongRow> rows{test::songRow("1")};
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.backend->playing = false;
        // Drops the calls made while the queue was started, so the list holds what the seek bar
        // causes.
        f.backend->calls.clear();

        TvSeekBarState bar(f.service);
        bar.setFocused(true);
        emit f.service.progressChanged({30s, 40s, 200s});
        for (int i = 0; i < 5; ++i)
            QVERIFY(bar.keyPressed(Qt::Key_Right));
        // Each Right adds 2 s, so five make 10, and the preview is 30 s + 10 s = 40000 ms.
        QCOMPARE(bar.pendingSeconds(), 10);
        QCOMPARE(bar.previewMs(), 40000.0);
        QCOMPARE(bar.previewText(), QString("00:40"));
        QVERIFY(f.backend->calls.isEmpty());   // nothing seeks yet
        // Up is not the bar's key, and false leaves it for moving the focus.
        QVERIFY(!bar.keyPressed(Qt::Key_Up));

        // Select seeks there and starts the paused player
        QVERIFY(bar.keyPressed(Qt::Key_Select));
        QCOMPARE(bar.pendingSeconds(), 0);
        QVERIFY(test::waitUntil([&] { return f.backend->calls.contains("play"); }));
        // The wait above ends with play, so finding the seek in first place shows that it comes
        // before play.
        QCOMPARE(f.backend->calls.first(), QString("seek:40000"));

        // the preview stays within the song
        emit f.service.progressChanged({3s, 40s, 200s});
        // Two steps back from 3 s would give -1 s, so the preview stops at 0.
        bar.keyPressed(Qt::Key_Left);
        bar.keyPressed(Qt::Key_Left);
        QCOMPARE(bar.previewMs(), 0.0);
        // leaving the bar drops it, and so does the end of a song
        bar.setFocused(false);
        QCOMPARE(bar.pendingSeconds(), 0);
        bar.setFocused(true);
        bar.keyPressed(Qt::Key_Right);
        // The Right before this leaves a pending step, so the 0 below shows that the end of the
        // song cleared it.
        emit f.service.trackCompleted(true);
        QCOMPARE(bar.pendingSeconds(), 0);
    }

    void seekBarEnterSeeksAPlayingPlayerWithoutPlay()
    {
        test::QueueFixture f;
        const QList<SongRow> rows{test::songRow("1")};
        test::storeSongs(rows);
        test::runTask(f.controller->playPlayQueue(test::pageQueue(test::itemsOf(rows), 0)));
        f.settle();
        f.backend->playing = true;
        f.backend->calls.clear();
        TvSeekBarState bar(f.service);
        emit f.service.progressChanged({100s, 0s, 120s});
        // Twenty steps add 40 s to 100 s, which passes the song's 120 s, so the seek goes to
        // 120000 ms.
        for (int i = 0; i < 20; ++i)
            bar.keyPressed(Qt::Key_Right);
        QVERIFY(bar.keyPressed(Qt::Key_Return));
        QVERIFY(test::waitUntil([&] { return !f.backend->calls.isEmpty(); }));
        // Settling after the first call gives a play call time to arrive. Comparing the whole list
        // then shows that none did.
        f.settle();
        QCOMPARE(f.backend->calls, QStringList{"seek:120000"});
    }
};

QTEST_MAIN(TestTvNowPlayingController)
#include "tst_tv_now_playing_controller.moc"
