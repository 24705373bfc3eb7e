/*
 * Shows panels in the popup layer at chosen window sizes and checks their place, focus, texts,
 * dragging and answers. The tests wait for the entry animation before they measure or press
 * anything, because positions are not final until then. Where it matters how a panel closed, it is
 * started as a pending answer; elsewhere it is shown on the layer directly. The layer, the TV mode
 * flag and the mobile streaming setting outlive a single test, so they are set or put back around
 * the tests that depend on them.
 */
#include "app/startup/app_globals.h"
#include "components/dialogs/mobile_network_prompt.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "settings/global_settings.h"
#include "support/pending_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::startAnswer;
using velorin::test::waitUntil;

namespace {

// Gives a panel the object name by which the tests find it again. The map is taken by value, so
// the caller's copy is untouched, and an objectName already in it is replaced.
QVariantMap named(const QString& objectName, QVariantMap properties = {})
{
    properties.insert(QStringLiteral("objectName"), objectName);
    return properties;
}

} // namespace

class TestDialogPanels : public QObject {
    Q_OBJECT

    PopupLayer& layer = PopupLayer::instance();

    // Waits until the panel's entry animation is over (its slot no longer moves).
    bool settled(QmlTestView& view)
    {
        QQuickItem* slot = view.find(QStringLiteral("popupSlot"));
        // No slot means no panel, so this fails at once instead of waiting. A slot already at full
        // opacity passes without waiting.
        if (!slot || !waitUntil([&] { return slot->opacity() == 1.0; }, 2000))
            return false;
        // Lets events still pending after the fade run before a caller reads positions or focus.
        test::processEvents(30);
        return true;
    }

private slots:
    void init()
    {
        // The Chinese row of the default texts test leaves its locale behind; this puts English
        // back.
        setAppLocale(QLocale(QLocale::English));
    }

    void cleanup()
    {
        layer.hide();
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
    }

    void landscapeSheetSitsAtTheRightEdge()
    {
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        layer.show(QStringLiteral("DialogPanel"), named(QStringLiteral("sheet")));
        QVERIFY(settled(view));
        const QRectF rect = QmlTestView::sceneRect(view.get(QStringLiteral("sheet")));
        // In a 1000 x 600 window the sheet is 400 wide and as tall as the window, so its left edge
        // is at 1000 - 400 = 600.
        QCOMPARE(rect, QRectF(600, 0, 400, 600));
    }

    void confirmDialogIsCentredWithCancelFocused()
    {
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        layer.show(QStringLiteral("ConfirmDialog"), {}, true);
        QVERIFY(settled(view));
        // Centred both ways: (1000 - 400) / 2 = 300 and (600 - 300) / 2 = 150.
        QCOMPARE(QmlTestView::sceneRect(view.get(QStringLiteral("confirmDialog"))), QRectF(300, 150, 400, 300));
        QVERIFY(view.get(QStringLiteral("cancelButton"))->hasActiveFocus());

        // Shown over the first dialog without hiding it. With no Cancel to take the focus, Confirm
        // has to have it, or the keys would reach no button.
        layer.show(QStringLiteral("ConfirmDialog"), {{QStringLiteral("showCancel"), false}}, true);
        QVERIFY(waitUntil([&] { return layer.isOpen(); }));
        QVERIFY(settled(view));
        QVERIFY(view.get(QStringLiteral("confirmButton"))->hasActiveFocus());
    }

    void confirmDialogDefaultTexts_data()
    {
        QTest::addColumn<QLocale::Language>("language");
        QTest::addColumn<QStringList>("texts");
        // The order is title, confirm, cancel, as the test reads them by index.
        QTest::newRow("en") << QLocale::English << QStringList{"Tips", "Confirm", "Cancel"};
        QTest::newRow("zh") << QLocale::Chinese << QStringList{"提示", "确定", "取消"};
    }

    void confirmDialogDefaultTexts()
    {
        QFETCH(QLocale::Language, language);
        QFETCH(QStringList, texts);
        setAppLocale(QLocale(language));
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        layer.show(QStringLiteral("ConfirmDialog"), {}, true);
        QVERIFY(settled(view));
        QCOMPARE(view.get(QStringLiteral("confirmDialogTitle"))->property("text").toString(), texts[0]);
        QCOMPARE(view.get(QStringLiteral("confirmButton"))->property("text").toString(), texts[1]);
        QCOMPARE(view.get(QStringLiteral("cancelButton"))->property("text").toString(), texts[2]);
    }

    void tvBackKeyCancelsWithoutTheButton()
    {
        // Set before the view loads, so that the QML is built in TV mode.
        appGlobals().isTvMode = true;
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // With closesLayer off the dialog reports the cancel but leaves the layer open, which the
        // last check relies on.
        layer.show(QStringLiteral("ConfirmDialog"), {{QStringLiteral("closesLayer"), false}}, true);
        QVERIFY(settled(view));
        QQuickItem* dialog = view.get(QStringLiteral("confirmDialog"));
        // The signal is declared in QML, so there is no C++ member to point to and the spy needs
        // the string form.
        QSignalSpy cancelled(dialog, SIGNAL(cancel(bool)));
        // In TV mode the focused button is drawn white with black text.
        QVERIFY(view.get(QStringLiteral("cancelButton"))->property("focusShown").toBool());
        view.pressKey(Qt::Key_Back);
        // Put back before the comparisons, because a failed one returns at once and would leave TV
        // mode on for the tests after it.
        appGlobals().isTvMode = false;
        QCOMPARE(cancelled.size(), 1);
        // The signal's argument is false when the cancel came from the back key.
        QCOMPARE(cancelled.first().first().toBool(), false);
        QVERIFY(layer.isOpen());
    }

    // The keys go back where they were once the panel has gone, unless its action opened a
    // page over that place: the page keeps the keys it took, a control out of sight gets none.
    void theKeysGoBackUnlessAPageOverThemTookThem_data()
    {
        QTest::addColumn<bool>("opensPage");
        QTest::addColumn<QString>("keysEnd");
        QTest::newRow("closed") << false << "rowButton";
        QTest::newRow("its action opened a page") << true << "nextPageButton";
    }
    // The row button starts with the keys and the sheet takes them. When the sheet goes, they must
    // end at the row button, or at the next page's button if that page opened meanwhile.
    void theKeysGoBackUnlessAPageOverThemTookThem()
    {
        QFETCH(bool, opensPage);
        QFETCH(QString, keysEnd);
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers(QStringLiteral(
            "Item { objectName: \"underPage\"; anchors.fill: parent\n"
            "    Button { objectName: \"rowButton\"; focus: true; text: \"Row\" } }\n"
            "Item { objectName: \"nextPage\"; anchors.fill: parent; visible: false\n"
            "    Button { objectName: \"nextPageButton\"; text: \"Next\" } }"))));
        QVERIFY(view.get(QStringLiteral("rowButton"))->hasActiveFocus());
        layer.show(QStringLiteral("DialogPanel"), named(QStringLiteral("sheet")));
        QVERIFY(settled(view));
        // Without this check the "closed" row would also pass if the sheet had never taken the
        // keys.
        QVERIFY(!view.get(QStringLiteral("rowButton"))->hasActiveFocus());
        if (opensPage) {
            // as the router shows a page: the one under it hidden, the new one given the keys
            view.get(QStringLiteral("underPage"))->setVisible(false);
            view.get(QStringLiteral("nextPage"))->setVisible(true);
            view.get(QStringLiteral("nextPageButton"))->forceActiveFocus();
        }
        // The sheet is hidden after the page has taken the keys, so handing them back has to
        // notice that they moved on.
        layer.hide();
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
        test::processEvents(30);
        // Checked before its name is read, since the window has no focus item if the keys were
        // lost.
        QVERIFY(view.window()->activeFocusItem());
        QCOMPARE(view.window()->activeFocusItem()->objectName(), keysEnd);
    }

    void portraitSheetDragToDismiss_data()
    {
        // The distance is in pixels and a multiple of 10, because the drag divides it by 10 to get
        // its steps: 80 gives 8 steps and 120 gives 12.
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("closes");
        QTest::newRow("80 px slowly springs back") << 80 << false;
        QTest::newRow("120 px closes") << 120 << true;
    }

    void portraitSheetDragToDismiss()
    {
        QFETCH(int, distance);
        QFETCH(bool, closes);
        QmlTestView view({600, 1000});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // Started as a pending answer so that a dismissal shows as an answer without a value.
        auto answer = startAnswer(showPopupLayer(layer, QStringLiteral("DialogPanel"),
                                                 named(QStringLiteral("sheet"), {{QStringLiteral("showHandle"), true}})));
        QVERIFY(settled(view));
        QQuickItem* sheet = view.get(QStringLiteral("sheet"));
        // In a 600 x 1000 window the sheet fills the lower half, so the drag that starts at y 700
        // begins on it.
        QCOMPARE(QmlTestView::sceneRect(sheet), QRectF(0, 500, 600, 500));

        // 10 px every 60 ms: about 170 px/s, well under the fling speed.
        view.drag({300, 700}, {300, 700.0 + distance}, distance / 10, 60);
        if (closes) {
            QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
            QVERIFY(!answer.value().has_value());
            return;
        }
        QVERIFY(layer.isOpen());
        // Read straight after the drag, before the spring back has run: the sheet followed the
        // pointer one to one, so 80 px puts its top at 580.
        QCOMPARE(QmlTestView::sceneRect(sheet).top(), 500.0 + distance);
        QVERIFY(waitUntil([&] { return QmlTestView::sceneRect(sheet).top() == 500.0; }, 1000));
        QVERIFY(!answer.done());
    }

    void centredDialogCannotBeDragged()
    {
        QmlTestView view({1000, 600});
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        layer.show(QStringLiteral("ConfirmDialog"), {}, true);
        QVERIFY(settled(view));
        // Starts inside the dialog, which spans y 150 to 450, and goes 200 px, further than the
        // 120 px that close a sheet.
        view.drag({500, 200}, {500, 400}, 10, 10);
        test::processEvents(100);
        QVERIFY(layer.isOpen());
        QCOMPARE(QmlTestView::sceneRect(view.get(QStringLiteral("confirmDialog"))).top(), 150.0);
    }

    void mobileNetworkPromptAnswers_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<bool>("allowedAfter");
        // Both lift buttons start playback; they differ in whether the permission is still there
        // afterwards.
        QTest::newRow("lift") << QStringLiteral("liftButton") << true << true;
        QTest::newRow("lift this time only") << QStringLiteral("liftOnceButton") << true << false;
        QTest::newRow("cancel") << QStringLiteral("cancelButton") << false << false;
        QTest::newRow("dismissed") << QString() << false << false;
    }

    void mobileNetworkPromptAnswers()
    {
        QFETCH(QString, tap);
        QFETCH(bool, plays);
        QFETCH(bool, allowedAfter);
        // The setting outlives a row, and the "lift" row leaves it on. Without this reset the rows
        // after it would find streaming allowed before anything was tapped.
        GlobalSettings::instance().transform.allowMobileStream = false;
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        auto answer = startAnswer(askMobileNetworkPlayback());
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("mobileNetworkPrompt")); }));
        QVERIFY(settled(view));
        // An empty name stands for no button: the tap goes near the window's corner, outside the
        // prompt, to dismiss it.
        if (tap.isEmpty())
            view.clickAt({20, 20});
        else
            view.click(view.get(tap));
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        // This answer is a plain bool, not an optional, so a dismissed prompt reads as false just
        // like a cancelled one.
        QCOMPARE(answer.value(), plays);
        // Read as soon as the answer is there, so the prompt has to store the permission no later
        // than it answers.
        QCOMPARE(GlobalSettings::instance().transform.allowMobileStream, allowedAfter);
    }
};

// Defines a main function, so this file has to be built as a test program of its own.
QTEST_MAIN(TestDialogPanels)
#include "tst_dialog_panels.moc"
