/*
 * Plays the countdown and text-input card dialogs in a loaded QML view and checks what each hands
 * back. A test loads the app layers, starts a dialog as a pending answer, drives it with keys,
 * clicks or waiting, then reads the answer once it is done. An empty optional means the dialog was
 * cancelled or dismissed; otherwise it holds true or the entered text. The dialog layer is one
 * instance shared by all the tests, so it has to be gone before the next one starts.
 */
#include "app/flags/app_flags.h"
#include "components/dialogs/auto_play_countdown.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "support/pending_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::startAnswer;
using velorin::test::waitUntil;

// Qt Test runs init and cleanup around each data row, not just around each function, so a row can
// change the locale or leave a dialog open without disturbing the next.
class TestCardDialogs : public QObject {
    Q_OBJECT

    CardDialogLayer& layer = CardDialogLayer::instance();

    // Gives an empty string while the text item does not exist, so the polling loop can call it
    // before the dialog is up and after it has gone.
    QString countdownText(QmlTestView& view)
    {
        QQuickItem* text = view.find(QStringLiteral("countdownText"));
        return text ? text->property("text").toString() : QString();
    }

private slots:
    void init()
    {
        setAppLocale(QLocale(QLocale::English));
    }

    void cleanup()
    {
        // A failed check returns from the test at once, possibly with a dialog still open, so the
        // layer is hidden here and not at the end of each test.
        layer.hide();
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
    }

    void countdownShowsThreeTwoOneThenPlays()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        QElapsedTimer clock;
        clock.start();
        auto answer = startAnswer(showAutoPlayCountdown());
        // The bound is three ticks of 1166 ms (3.5 s on a quiet machine), started once the countdown
        // is found and each armed when the last ran: a loaded machine that runs the countdown's ticks
        // late runs these as late, and the countdown still has to end first.
        QObject scope;
        // Stays -1 below unless finished is seen, so a countdown whose signal never came is not
        // mistaken for one that ended before the first tick.
        int boundTicks = 0;
        int boundTicksAtEnd = -1;
        qint64 endedAt = -1;
        // A std::function because the lambda has to call itself by name. The scope object is the
        // context of the timers and of the connection below, so neither can call back into these
        // locals after the test returns.
        std::function<void()> boundTick = [&] {
            // A coarse timer may be off by 5 percent, about 58 ms here, and the error would add up
            // over three ticks.
            QTimer::singleShot(1166, Qt::PreciseTimer, &scope, [&] {
                // Runs one and two arm the next tick; the third makes the count 3 and arms
                // nothing.
                if (++boundTicks < 3)
                    boundTick();
            });
        };
        bool watching = false;
        QStringList seen;
        // The 10 s limit ends the loop if the countdown hangs, and the done() check after it then
        // fails.
        while (!answer.done() && clock.elapsed() < 10000) {
            const QString text = countdownText(view);
            // A number is polled many times while it stands, but is added just when it differs
            // from the last one, so the list ends as 3, 2, 1.
            if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen.append(text);
            // The countdown object exists only once the dialog is built, so it is looked for on
            // each pass until found. The flag keeps the signal from being connected, and the bound
            // from being started, twice.
            if (!watching) {
                if (QQuickItem* dialog = view.find(QStringLiteral("autoPlayCountdownDialog"))) {
                    if (auto* countdown = dialog->findChild<AutoPlayCountdown*>()) {
                        watching = true;
                        // Time and tick count are taken when the signal fires, since the loop
                        // notices the answer later, after its own wait.
                        connect(countdown, &AutoPlayCountdown::finished, &scope, [&] {
                            endedAt = clock.elapsed();
                            boundTicksAtEnd = boundTicks;
                        });
                        boundTick();
                    }
                }
            }
            // Runs the event loop; without it neither the countdown nor the bound ticks would
            // advance.
            QTest::qWait(10);
        }
        QVERIFY(answer.done());
        QCOMPARE(seen, (QStringList{"3", "2", "1"}));
        QCOMPARE(answer.value(), std::optional<bool>(true));
        QVERIFY2(endedAt >= 3000, qPrintable(QString::number(endedAt)));
        // A count of 3 would mean that the countdown outlasted 3 x 1166 = 3498 ms of ticks.
        QVERIFY2(boundTicksAtEnd >= 0 && boundTicksAtEnd < 3, qPrintable(QString::number(boundTicksAtEnd)));
        QCOMPARE(view.get(QStringLiteral("cardDialogTitle"))->property("text").toString(), QStringLiteral("Auto Play"));
    }

    void cancelledCountdownGivesNoneAndStops()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        QElapsedTimer clock;
        clock.start();
        auto countdown = startAnswer(showAutoPlayCountdown());
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("autoPlayCountdownDialog")); }));
        // The time already spent is taken off, so the click lands about 1500 ms after the start:
        // if the dialog took 200 ms to appear, this waits 1300.
        QTest::qWait(int(1500 - clock.elapsed()));
        view.click(view.get(QStringLiteral("cardDialogButton")));
        // The short limit proves that the click gave the answer, as the countdown itself had well
        // over a second left.
        QVERIFY(waitUntil([&] { return countdown.done(); }, 100));
        QCOMPARE(countdown.value(), std::optional<bool>());

        // A tick after the cancel would close whatever the layer shows next with true.
        auto text = startAnswer(showTextInputDialog(QStringLiteral("hint"), QStringLiteral("kept"), QStringLiteral("Next")));
        // Waits past the 3 s at which the cancelled countdown would have ended, so a timer that
        // was still running would have fired by now.
        QTest::qWait(int(3600 - clock.elapsed()));
        QVERIFY(!text.done());
        QVERIFY(layer.isOpen());
        QVERIFY(view.find(QStringLiteral("textInputDialog"), true));
    }

    void textInputSubmitsOnlyText_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("viaEnter");
        QTest::newRow("typed, Enter") << QString() << QStringLiteral("Road trip") << true;
        QTest::newRow("typed Chinese, Confirm") << QString() << QStringLiteral("夜曲") << false;
        QTest::newRow("initial text, Confirm") << QStringLiteral("Mix") << QString() << false;
        QTest::newRow("blanks around the text are kept") << QString() << QStringLiteral(" Road Trip ") << true;
    }

    // Rows without an initial text first try to submit the empty field, then type. The "Mix" row
    // skips that part and types nothing, so it shows that a prefilled text can be confirmed as it
    // is.
    void textInputSubmitsOnlyText()
    {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(bool, viaEnter);
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        auto answer = startAnswer(showTextInputDialog(QStringLiteral("Please enter playlist name"), initial,
                                                      QStringLiteral("Create Playlist")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("textInputField"), true); }));
        QQuickItem* field = view.get(QStringLiteral("textInputField"));
        QQuickItem* confirm = view.get(QStringLiteral("cardDialogButton"));
        // Typed keys go to the item with focus, so typing has to wait until the field has it.
        QVERIFY(waitUntil([&] { return field->hasActiveFocus(); }));
        QVERIFY(AppFlags::instance().textFieldHasFocus());
        QCOMPARE(confirm->isEnabled(), !initial.isEmpty());
        if (initial.isEmpty()) {
            // Neither Enter nor Confirm closes an empty field.
            view.pressKey(Qt::Key_Return);
            view.click(confirm);
            // A wrongly accepted answer may not show at once, so events run for a while before the
            // checks that nothing closed.
            test::processEvents(50);
            QVERIFY(!answer.done());
            QVERIFY(layer.isOpen());
        }
        view.typeText(typed);
        QVERIFY(confirm->isEnabled());
        if (viaEnter)
            view.pressKey(Qt::Key_Return);
        else
            view.click(confirm);
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        // The blanks are part of the expected text: " Road Trip " has to come back with both
        // spaces, not trimmed.
        QCOMPARE(answer.value(), std::optional<QString>(initial + typed));
        // The answer can arrive while the layer is still on screen, so the focus flag is read
        // after the layer has gone.
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
        QVERIFY(!AppFlags::instance().textFieldHasFocus());
    }

    // A text of spaces only is not taken, and the dialog says why under the field; an empty
    // field says nothing. Either way neither Enter nor Confirm closes it.
    void textInputRefusesBlanksAndSaysWhy_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("spaces") << "en" << QStringLiteral("   ") << QStringLiteral("The name cannot be spaces only");
        QTest::newRow("spaces, zh") << "zh" << QStringLiteral(" ") << QStringLiteral("名称不能只有空格");
        QTest::newRow("empty: nothing said") << "en" << QString() << QString();
    }
    void textInputRefusesBlanksAndSaysWhy()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        // Replaces the English set by init, and has to come before the dialog is built and its
        // texts are read.
        setAppLocale(QLocale(locale));
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        auto answer = startAnswer(showTextInputDialog(QStringLiteral("hint"), QString(), QStringLiteral("Create Playlist")));
        QQuickItem* field = nullptr;
        // The pointer is set anew on each poll and is null until the field exists; the && keeps
        // the focus check off a null item.
        QVERIFY(waitUntil([&] { return (field = view.find(QStringLiteral("textInputField"), true)) && field->hasActiveFocus(); }));
        view.typeText(typed);
        QQuickItem* confirm = view.get(QStringLiteral("cardDialogButton"));
        QVERIFY(!confirm->isEnabled());
        view.pressKey(Qt::Key_Return);
        view.click(confirm);
        test::processEvents(50);
        QVERIFY(!answer.done());
        QVERIFY(layer.isOpen());
        // A missing refusal item counts as an empty text, which is what the row with an empty
        // field expects.
        QQuickItem* refusal = view.find(QStringLiteral("textInputRefusal"), true);
        QCOMPARE(refusal ? refusal->property("text").toString() : QString(), said);
        // text after the spaces is taken, spaces and all
        view.typeText(QStringLiteral("Mix"));
        QVERIFY(!view.find(QStringLiteral("textInputRefusal"), true));
        view.pressKey(Qt::Key_Return);
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        QCOMPARE(answer.value(), std::optional<QString>(typed + QStringLiteral("Mix")));
    }

    void textInputDismissedByBackdropGivesNone()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        // The field starts with a text that could be submitted, so the empty answer shows that
        // dismissing drops the draft.
        auto answer = startAnswer(showTextInputDialog(QStringLiteral("hint"), QStringLiteral("draft"), QStringLiteral("Rename Playlist")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("textInputDialog"), true); }));
        test::processEvents(250);
        view.clickAt({20, 20});
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        QCOMPARE(answer.value(), std::optional<QString>());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its generated moc code is included below, after the
// class it needs to see.
QTEST_MAIN(TestCardDialogs)
#include "tst_card_dialogs.moc"
