#include "app/flags/app_flags.h"
#include "components/dialogs/auto_play_countdown.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "support/pending_answer.h"
#include "support/qml_test_view.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>

using namespace velorin;
using velorin::test::QmlTestView;
using velorin::test::startAnswer;
using velorin::test::waitUntil;

class TestCardDialogs : public QObject {
    Q_OBJECT

    CardDialogLayer& layer = CardDialogLayer::instance();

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
        QStringList seen;
        while (!answer.done() && clock.elapsed() < 5000) {
            const QString text = countdownText(view);
            if (!text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen.append(text);
            QTest::qWait(10);
        }
        QVERIFY(answer.done());
        const qint64 closedAt = clock.elapsed();
        QCOMPARE(seen, (QStringList{"3", "2", "1"}));
        QCOMPARE(answer.value(), std::optional<bool>(true));
        QVERIFY2(closedAt >= 3000 && closedAt < 3500, qPrintable(QString::number(closedAt)));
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
        QTest::qWait(int(1500 - clock.elapsed()));
        view.click(view.get(QStringLiteral("cardDialogButton")));
        QVERIFY(waitUntil([&] { return countdown.done(); }, 100));
        QCOMPARE(countdown.value(), std::optional<bool>());

        // A tick after the cancel would close whatever the layer shows next with true.
        auto text = startAnswer(showTextInputDialog(QStringLiteral("hint"), QStringLiteral("kept"), QStringLiteral("Next")));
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
    }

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
        QVERIFY(waitUntil([&] { return field->hasActiveFocus(); }));
        QVERIFY(AppFlags::instance().textFieldHasFocus());
        QCOMPARE(confirm->isEnabled(), !initial.isEmpty());
        if (initial.isEmpty()) {
            // Neither Enter nor Confirm closes an empty field.
            view.pressKey(Qt::Key_Return);
            view.click(confirm);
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
        QCOMPARE(answer.value(), std::optional<QString>(initial + typed));
        QVERIFY(waitUntil([&] { return !layer.isVisible(); }));
        QVERIFY(!AppFlags::instance().textFieldHasFocus());
    }

    void textInputDismissedByBackdropGivesNone()
    {
        QmlTestView view;
        QVERIFY(view.load(QmlTestView::withAppLayers()));
        auto answer = startAnswer(showTextInputDialog(QStringLiteral("hint"), QStringLiteral("draft"), QStringLiteral("Rename Playlist")));
        QVERIFY(waitUntil([&] { return view.find(QStringLiteral("textInputDialog"), true); }));
        test::processEvents(250);
        view.clickAt({20, 20});
        QVERIFY(waitUntil([&] { return answer.done(); }, 1000));
        QCOMPARE(answer.value(), std::optional<QString>());
    }
};

QTEST_MAIN(TestCardDialogs)
#include "tst_card_dialogs.moc"
