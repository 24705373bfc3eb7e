// The small helpers many pages share: the space below lists, the sleep-timer text and the
// quality choices with their labels.
#include "model/app_localizations.h"
#include "pages/common/page_helpers.h"

#include <QTest>

using namespace velorin;

// Compares what three small page helpers return with fixed values. The texts follow the
// application locale, which the whole process shares, so each text test sets it before asking for
// a string. The time is passed in by the test, so no result depends on the real clock.
class TestPageHelpers : public QObject {
    Q_OBJECT

private slots:
    void listBottomSpaceKeepsRoomForThePlayerBar_data()
    {
        QTest::addColumn<double>("inset");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("space");
        // The inset is not simply added: none gives 76, while 20 gives 90 - 10 = 80, four more.
        // The offset is added as it stands and may be negative: 76 - 6 = 70.
        QTest::newRow("no inset") << 0.0 << 0 << 76.0;
        QTest::newRow("inset and offset") << 20.0 << 10 << 90.0;
        QTest::newRow("offset alone") << 0.0 << -6 << 70.0;
    }
    void listBottomSpaceKeepsRoomForThePlayerBar()
    {
        QFETCH(double, inset);
        QFETCH(int, offset);
        QFETCH(double, space);
        QCOMPARE(listBottomSpace(inset, offset), space);
    }

    void sleepTimerTextCountsWholeMinutes_data()
    {
        QTest::addColumn<int>("secondsAhead");   // -1000000: no timer
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        // Seconds are cut, not rounded: 3690 s is 61 minutes and 30 s and reads 61.
        QTest::newRow("61 min 30 s") << 3690 << "Remaining 61 minutes" << "还剩 61 分钟";
        QTest::newRow("1 min 10 s") << 70 << "Remaining 1 minute" << "还剩 1 分钟";
        QTest::newRow("59 s") << 59 << "About to stop" << "即将停止";
        QTest::newRow("in the past") << -30 << "About to stop" << "即将停止";
        QTest::newRow("no timer") << -1000000 << "" << "";
    }
    void sleepTimerTextCountsWholeMinutes()
    {
        QFETCH(int, secondsAhead);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000);
        const std::optional<QDateTime> stop =
            secondsAhead == -1000000 ? std::nullopt : std::optional<QDateTime>(now.addSecs(secondsAhead));
        setAppLocale(QLocale(QStringLiteral("en")));
        QCOMPARE(sleepTimerText(stop, now), en);
        setAppLocale(QLocale(QStringLiteral("zh")));
        QCOMPARE(sleepTimerText(stop, now), zh);
        // Later tests would otherwise inherit Chinese.
        setAppLocale(QLocale(QStringLiteral("en")));
    }

    void qualitiesByRankWithTheirLabels()
    {
        setAppLocale(QLocale(QStringLiteral("en")));
        QStringList labels;
        for (AudioQuality q : offeredQualities())
            labels << qualityLabel(q);
        // Comparing whole lists checks the order of the choices as well as their labels.
        QCOMPARE(labels, (QStringList{"Lossless (No transcoding)", "Very High (320K)", "High (256K)",
                                      "Standard (192K)", "Low (128K)"}));
        // Not among the offered qualities, yet it still needs a label, here without a bit rate.
        QCOMPARE(qualityLabel(AudioQuality::unknown), QStringLiteral("Standard"));
    }
};

QTEST_MAIN(TestPageHelpers)
#include "tst_page_helpers.moc"
