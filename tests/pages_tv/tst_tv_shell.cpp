// The TV shell driven by key events only: it opens on Discover, the tab bar stops at its
// ends, Back goes to the tab bar and then asks to exit, and every tab can be entered and left.
// The shell's rules (which key goes where, the exit answers, the hidden tab bar) get a table.
#include "tv_fixture.h"

#include "components/popup/popup_layer_controller.h"
#include "pages/tv_shell/tv_shell_controller.h"
#include "support/run_task.h"

#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

// A shell controller over fakes: what it asked the popup layer, the program and the window.
struct Shell {
    // The test sets `popupShowing` and `answer` as input. The counters record how often the
    // controller used each function, so a call made twice shows as well as one left out.
    bool popupShowing = false;
    int popupsClosed = 0;
    int asked = 0;
    QString answer;
    int exits = 0;
    int movedBack = 0;
    std::unique_ptr<TvShellController> controller;

    // The functions given to the controller hold `this`, so a Shell must stay where it was built
    // and must not be moved.
    Shell()
    {
        TvShellEnvironment env;
        env.popupShowing = [this] { return popupShowing; };
        env.closePopup = [this] { ++popupsClosed; };
        // Awaits nothing itself, so the question is answered as soon as it runs, with the text the
        // test set beforehand. An empty answer stands for a dismissed dialog.
        env.askExit = [this]() -> QCoro::Task<QString> {
            ++asked;
            co_return answer;
        };
        env.exitApp = [this] { ++exits; };
        env.moveToBack = [this](QQuickWindow*) { ++movedBack; };
        // An empty address for every page: these tests look at the controller's rules and load no
        // QML.
        env.pageSource = [](const QString&) { return QUrl(); };
        controller = std::make_unique<TvShellController>(env);
    }
};

} // namespace

// The first tests call the controller directly over the fakes in Shell. The later ones load the
// real QML through TvFixture and send keys, so they also cover focus, which the controller alone
// can't show.
class TestTvShell : public QObject {
    Q_OBJECT

private slots:
    void pageKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("tabBarFocused");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("indexAfter");
        QTest::addColumn<bool>("focusesTabBar");
        QTest::newRow("up") << 2 << int(Qt::Key_Up) << false << true << 2 << true;
        QTest::newRow("left") << 1 << int(Qt::Key_Left) << false << true << 0 << true;
        // At either end the key still counts as handled, but the index stays and the bar isn't
        // asked to take focus: Left on 0 gives 0, Right on 4 gives 4. One tab further in, Left on
        // 1 gives 0 and does ask for it.
        QTest::newRow("left on the first tab") << 0 << int(Qt::Key_Left) << false << true << 0 << false;
        QTest::newRow("right") << 3 << int(Qt::Key_Right) << false << true << 4 << true;
        QTest::newRow("right on the last tab") << 4 << int(Qt::Key_Right) << false << true << 4 << false;
        QTest::newRow("back") << 2 << int(Qt::Key_Back) << false << true << 2 << true;
        // The bar already has the focus, so Back is handled without another request for it.
        QTest::newRow("back with the bar focused") << 2 << int(Qt::Key_Back) << true << true << 2 << false;
        QTest::newRow("escape is back") << 2 << int(Qt::Key_Escape) << false << true << 2 << true;
        // An unhandled key is left to the page, so neither the index nor the focus may change
        // here.
        QTest::newRow("down is the page's") << 2 << int(Qt::Key_Down) << false << false << 2 << false;
        QTest::newRow("select is the page's") << 2 << int(Qt::Key_Select) << false << false << 2 << false;
    }
    void pageKeys()
    {
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(bool, tabBarFocused);
        QFETCH(bool, handled);
        QFETCH(int, indexAfter);
        QFETCH(bool, focusesTabBar);
        Shell shell;
        shell.controller->setCurrentIndex(index);
        // The spy starts after the index is set, so it counts only what `pageKey` itself emits.
        QSignalSpy focusBar(shell.controller.get(), &TvShellController::focusTabBarRequested);
        QCOMPARE(shell.controller->pageKey(key, tabBarFocused), handled);
        QCOMPARE(shell.controller->currentIndex(), indexAfter);
        QCOMPARE(focusBar.size(), focusesTabBar ? 1 : 0);
    }

    void tabBarBack_data()
    {
        QTest::addColumn<bool>("popupShowing");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("exits");
        QTest::addColumn<int>("movedBack");
        QTest::addColumn<int>("closed");
        // A showing popup takes the Back for itself: it is closed once, and the exit question
        // isn't asked.
        QTest::newRow("a popup is closed instead") << true << QString() << 0 << 0 << 0 << 1;
        QTest::newRow("exit") << false << QStringLiteral("exit") << 1 << 1 << 0 << 0;
        QTest::newRow("background playback") << false << QStringLiteral("background") << 1 << 0 << 1 << 0;
        QTest::newRow("dismissed") << false << QString() << 1 << 0 << 0 << 0;
    }
    void tabBarBack()
    {
        QFETCH(bool, popupShowing);
        QFETCH(QString, answer);
        Shell shell;
        shell.popupShowing = popupShowing;
        shell.answer = answer;
        shell.controller->tabBarBack();
        // Every row ends in one of two ways, a question asked or a popup closed, so the sum rises
        // above zero in all of them and one wait fits the whole table.
        QVERIFY(waitUntil([&] { return shell.asked + shell.popupsClosed > 0; }));
        // Leaving or moving to the back follows the answer and may come a little after the
        // question, so pending events run before the counters are compared.
        QCoreApplication::processEvents();
        QTEST(shell.asked, "asked");
        QTEST(shell.exits, "exits");
        QTEST(shell.movedBack, "movedBack");
        QTEST(shell.popupsClosed, "closed");
    }

    void hideTabBarOnlyFromPlaying()
    {
        Shell shell;
        // The request is ignored, not remembered: the bar must still be showing, and only a new
        // request made on Playing hides it.
        shell.controller->hideTabBar(true);  // Discover is current
        QVERIFY(!shell.controller->tabBarHidden());
        shell.controller->setCurrentIndex(TvShellController::Playing);
        shell.controller->hideTabBar(true);
        QVERIFY(shell.controller->tabBarHidden());
        // another tab always shows the bar
        shell.controller->setCurrentIndex(TvShellController::Search);
        // Nobody called `hideTabBar(false)`; the change of tab alone brings the bar back.
        QVERIFY(!shell.controller->tabBarHidden());
    }

    // The shell given the keys as it is built, before it is first drawn (as the switch of the
    // layout gives them when the sign-in page goes): its first tile takes them once it is made,
    // shows them, and the arrows and select act from there.
    void theKeysGivenAsTheShellIsBuiltReachItsFirstTile()
    {
        TvFixture tv;
        tv.view = std::make_unique<QmlTestView>(QSize(1280, 720));
        // The Loader starts inactive, so the window exists first and the test decides the moment
        // the shell is made.
        QVERIFY(tv.view->load(QmlTestView::withAppLayers(
                                  QStringLiteral("Loader { objectName: 'slot'; anchors.fill: parent; active: false;"
                                                 " sourceComponent: Component { TvShell { homeModel: testHome } } }"),
                                  QStringLiteral("property QtObject testHome")),
                              {{QStringLiteral("testHome"), QVariant::fromValue(static_cast<QObject*>(tv.home.get()))}}));
        QQuickItem* slot = tv.view->get(QStringLiteral("slot"));
        // A Loader builds an inline component at once unless told to be asynchronous, so its item
        // can be read on the next line.
        slot->setProperty("active", true);
        auto* shell = slot->property("item").value<QQuickItem*>();
        QVERIFY(shell);
        // Focus is given without running events in between. Waiting first would let the shell
        // finish and miss the case under test.
        shell->forceActiveFocus();
        QVERIFY2(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }), qPrintable(tv.focused()));
        QVERIFY(tv.view->get(QStringLiteral("tvHomeTile_0"))->property("focused").toBool());
        // Moving on from the first tile shows that it really receives keys and isn't merely marked
        // as focused.
        tv.key(Qt::Key_Right);
        QCOMPARE(tv.focused(), QStringLiteral("tvHomeTile_1"));
    }

    void opensOnDiscoverAndLeftStopsAtPlaying()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(waitUntil([&] { return tv.settled(); }));
        auto* controller = tv.view->root()->findChild<TvShellController*>();
        QVERIFY(controller);
        QCOMPARE(controller->currentIndex(), int(TvShellController::Discover));
        QQuickItem* bar = tv.view->get(QStringLiteral("tvTabBar"));
        QVERIFY(bar->isVisible() && bar->y() >= 0);
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        // Nothing lies left of the first tile, so the key falls through to the shell, which goes
        // from Discover to Playing and focuses the bar.
        tv.key(Qt::Key_Left);
        QCOMPARE(controller->currentIndex(), int(TvShellController::Playing));
        QVERIFY(bar->hasActiveFocus());
        tv.key(Qt::Key_Left);
        QCOMPARE(controller->currentIndex(), int(TvShellController::Playing));
        QVERIFY(bar->hasActiveFocus());
        // The bar keeps an index of its own for drawing, which must match the controller's after
        // the ignored key.
        QCOMPARE(bar->property("currentIndex").toInt(), 0);
    }

    // The bar is frosted: what lies under it, the shown page, is drawn blurred inside the pill.
    void theTabBarBlursThePageBehindIt()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QQuickItem* bar = tv.view->get(QStringLiteral("tvTabBar"));
        auto* backdrop = bar->property("backdrop").value<QQuickItem*>();
        QVERIFY(backdrop);
        // The blur can only show what its source contains, so the page has to be inside the
        // backdrop item.
        QVERIFY(backdrop->isAncestorOf(tv.view->get(QStringLiteral("tvShellPage_1"))));
        QQuickItem* behind = tv.view->get(QStringLiteral("floatingTabBarBackdrop"));
        QCOMPARE(behind->property("sourceItem").value<QQuickItem*>(), backdrop);
        const QRectF cut = behind->property("sourceRect").toRectF();
        // The part cut out is the bar's own rectangle in the backdrop's coordinates. With any
        // other offset the blurred picture wouldn't line up with the page around the bar.
        QCOMPARE(cut, QRectF(bar->mapToItem(backdrop, QPointF(0, 0)), bar->size()));
        QQuickItem* blur = tv.view->get(QStringLiteral("floatingTabBarBlur"));
        QVERIFY(blur->property("radius").toReal() > 0);
    }

    void backGoesToTheTabBarThenAsksToExit()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        // Moves off the first tile, so that the return at the end can be told from a page that
        // merely starts again at tile 0.
        tv.key(Qt::Key_Right);
        tv.key(Qt::Key_Back);
        QQuickItem* bar = tv.view->get(QStringLiteral("tvTabBar"));
        QVERIFY(bar->hasActiveFocus());
        tv.key(Qt::Key_Back);
        QVERIFY(waitUntil([&] { return tv.view->find(QStringLiteral("tvExitDialog"), true) != nullptr; }));
        const QStringList texts = WindowDriver::visibleTexts(tv.view->get(QStringLiteral("tvExitDialog")));
        for (const char* text : {"Tips", "Do you want to stop playing and exit the application?", "Exit", "Background Playback"})
            QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
        // Back in the dialog only closes it; the tab bar has the focus again
        tv.key(Qt::Key_Back);
        QVERIFY(waitUntil([&] { return !PopupLayer::instance().isVisible(); }));
        QVERIFY(waitUntil([&] { return bar->hasActiveFocus(); }));
        // Down returns to the page, at the card it left
        tv.key(Qt::Key_Down);
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_1"); }));
    }

    void everyTabIsReachedAndLeftWithKeys()
    {
        TvFixture tv;
        QVERIFY(tv.loadShell());
        auto* controller = tv.view->root()->findChild<TvShellController*>();
        QVERIFY(waitUntil([&] { return tv.focused() == QLatin1String("tvHomeTile_0"); }));
        tv.key(Qt::Key_Up);
        QQuickItem* bar = tv.view->get(QStringLiteral("tvTabBar"));
        QVERIFY(bar->hasActiveFocus());
        // Four presses reach the first of five tabs from any tab. Presses left over are swallowed
        // at the end of the bar.
        for (int i = 0; i < 4; ++i)
            tv.key(Qt::Key_Left);
        QCOMPARE(controller->currentIndex(), 0);
        // Each round begins with the focus on the bar and `tab` current, enters the page, leaves
        // it and presses Right for the next one.
        for (int tab = 0; tab < TvShellController::kTabCount; ++tab) {
            QCOMPARE(controller->currentIndex(), tab);
            tv.key(Qt::Key_Down);
            const QString page = QStringLiteral("tvShellPage_%1").arg(tab);
            QVERIFY2(waitUntil([&] { return tv.focusIn(page); }), qPrintable(page + " " + tv.focused()));
            // the page shown is the one in sight, also once the slide has ended and the others hide
            QQuickItem* shown = tv.view->get(page);
            // The neighbours stay visible while the pages slide, so this becomes true only once
            // the slide is over.
            auto othersHidden = [&] {
                for (int other = 0; other < TvShellController::kTabCount; ++other)
                    if (other != tab && tv.view->get(QStringLiteral("tvShellPage_%1").arg(other))->isVisible())
                        return false;
                return true;
            };
            // Being the only visible page isn't enough; it must also stand at the window's left
            // edge, with under one pixel allowed for rounding.
            QVERIFY2(waitUntil([&] { return othersHidden() && qAbs(shown->mapToScene({0, 0}).x()) < 1; }),
                     qPrintable(page + " at " + QString::number(shown->mapToScene({0, 0}).x())));
            // Up leaves every page for the tab bar; Back does too
            tv.key(tab % 2 ? Qt::Key_Up : Qt::Key_Back);
            QVERIFY2(waitUntil([&] { return bar->hasActiveFocus(); }), qPrintable(page + " " + tv.focused()));
            tv.key(Qt::Key_Right);
        }
        // Right was pressed after the last tab too, so this also shows that the bar stops there
        // and doesn't wrap round to the first.
        QCOMPARE(controller->currentIndex(), TvShellController::kTabCount - 1);
    }
};

QTEST_MAIN(TestTvShell)
#include "tst_tv_shell.moc"
