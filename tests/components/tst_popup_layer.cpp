/*
 * Exercises the popup layer shared by the whole program: showing, replacing and hiding panels, and
 * the answer each caller gets. A show while a panel is up first ends the old panel's result
 * without a value, keeps the old content drawn during the transition, and then brings in the new
 * one. The dialog cases drive a real ConfirmDialog by mouse and keyboard. Since the layer is one
 * object, cleanup hides it and waits until it is invisible before the next test starts.
 */
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "support/pending_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::startAnswer;
using velorin::test::waitUntil;

class TestPopupLayer : public QObject {
    Q_OBJECT

    PopupLayer& layer = PopupLayer::instance();

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
    }

    void cleanup()
    {
        layer.hide();
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
    }

    void showWhileShownReplacesAfterTheGap()
    {
        PopupResult* a = layer.show(QStringLiteral("A"));
        QVERIFY(layer.isOpen());
        QCOMPARE(layer.content().toString(), QStringLiteral("A"));

        QElapsedTimer clock;
        qint64 bShownAt = -1;
        // Context object for the connection: it ends with this test, so the lambda, which refers
        // to local variables, is disconnected from the long-lived layer.
        QObject scope;
        connect(&layer, &PopupLayerController::contentChanged, &scope, [&] {
            if (layer.content().toString() == QLatin1String("B"))
                bShownAt = clock.elapsed();
        });
        clock.start();
        PopupResult* b = layer.show(QStringLiteral("B"));
        // A's caller hears "none" at once; A stays drawn while it leaves.
        QVERIFY(a->done());
        QVERIFY(!a->hasValue());
        QVERIFY(!layer.isOpen());
        QCOMPARE(layer.content().toString(), QStringLiteral("A"));

        QVERIFY(waitUntil([&] { return bShownAt >= 0; }, 2000));
        QVERIFY2(bShownAt >= PopupLayerController::transitionMs, qPrintable(QString::number(bShownAt)));
        QVERIFY(layer.isOpen());
        QVERIFY(!b->done());
    }

    void laterShowInTheGapWins()
    {
        PopupResult* a = layer.show(QStringLiteral("A"));
        // Held through a guarded pointer because B is replaced before it is shown, and its result
        // object may already be deleted when it is checked.
        QPointer<PopupResult> b = layer.show(QStringLiteral("B"));
        PopupResult* c = layer.show(QStringLiteral("C"));
        QVERIFY(a->done());
        QVERIFY(waitUntil([&] { return layer.content().toString() == QLatin1String("C") && layer.isOpen(); }));
        QVERIFY(!b || (b->done() && !b->hasValue()));
        QVERIFY(!c->done());
        // Waits on after C has appeared, so that a late switch to B would be caught.
        test::processEvents(300);
        QCOMPARE(layer.content().toString(), QStringLiteral("C"));
    }

    void hideWithResultCompletesOnce()
    {
        auto answer = startAnswer(showPopupLayer(layer, QStringLiteral("A")));
        QSignalSpy emptied(&layer, &PopupLayerController::emptied);
        QElapsedTimer clock;
        clock.start();
        layer.hide(true);
        // The answer must arrive within 50 ms, without waiting for the panel to finish leaving.
        QVERIFY(waitUntil([&] { return answer.done(); }, 50));
        QCOMPARE(answer.value(), std::optional<QVariant>(QVariant(true)));
        // Further hides during the exit must not overwrite the first answer: it stays true after
        // hide(false) and after a hide without a value.
        layer.hide(false);
        layer.hide();
        QCOMPARE(answer.value(), std::optional<QVariant>(QVariant(true)));
        QVERIFY(layer.isVisible());

        QVERIFY(emptied.wait(2000));
        QVERIFY(clock.elapsed() >= PopupLayerController::transitionMs);
        QVERIFY(!layer.isVisible());
        QVERIFY(layer.content().isNull());
    }

    void aHideOfAnEmptyLayerLeavesALaterPanel()
    {
        layer.hide();
        PopupResult* b = layer.show(QStringLiteral("B"));
        // Waits past a full transition: had the hide of the empty layer started a delayed
        // clean-up, it would have removed B by now.
        test::processEvents(PopupLayerController::transitionMs + 150);
        QCOMPARE(layer.content().toString(), QStringLiteral("B"));
        QVERIFY(layer.isVisible());
        QVERIFY(layer.isOpen());
        QVERIFY(!b->done());
    }

    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<bool>("hasValue");
        QTest::newRow("barrier") << QString() << false;
        QTest::newRow("confirm") << QStringLiteral("confirmButton") << true;
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << false;
        // Esc closes an open panel, as it closes a menu
        QTest::newRow("escape") << QStringLiteral("Escape") << false;
    }

    void confirmDialogAnswers()
    {
        QFETCH(QString, tap);
        QFETCH(bool, hasValue);
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        auto answer = startAnswer(showPopupLayer(layer, QStringLiteral("ConfirmDialog"),
                                                 {{QStringLiteral("message"), QStringLiteral("Delete?")}}, true));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("confirmDialog"), true); }));
        // Lets the entry transition finish, so the click or key reaches a panel that is at rest.
        test::processEvents(PopupLayerController::transitionMs + 50);
        if (tap.isEmpty())
            view.clickAt({20, 20});
        else if (tap == QLatin1String("Escape"))
            view.pressKey(Qt::Key_Escape);
        else
            view.click(view.get(tap));
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        QCOMPARE(answer.value().has_value(), hasValue);
        if (hasValue)
            QCOMPARE(answer.value()->toBool(), true);
        QVERIFY(waitUntil([&] { return !view.find(QStringLiteral("confirmDialog")); }));
    }
};

QTEST_MAIN(TestPopupLayer)
#include "tst_popup_layer.moc"
