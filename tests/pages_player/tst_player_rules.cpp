/*
 * Checks the rules behind the player bar as plain functions: values go in, and the returned text,
 * number or colour is compared, with no player, queue or window involved. Tests with a _data
 * function run once for each of its rows. The state the cases share is the app locale, which some
 * of them switch to Chinese and cleanup() sets back to English.
 */
#include "model/app_localizations.h"
#include "pages/player_bar/player_rules.h"
#include "pages/player_bar/player_texts.h"

#include <QtTest>

using namespace velorin;
using namespace std::chrono;

class TestPlayerRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, also after a failed one, so a comparison that fails
    // while the locale is Chinese cannot upset the next case.
    void cleanup() { setAppLocale(QLocale(QStringLiteral("en"))); }

    void timeLine_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        // An empty status still leaves the space that follows the times, so the expected text ends
        // in a blank.
        QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "" << "00:00 / 00:00 ";
        // 65999 ms is one short of 66 s and must still read 01:05, so the part below a second is
        // dropped.
        QTest::newRow("seconds are whole") << qint64(65999) << qint64(200000) << "" << "01:05 / 03:20 ";
        QTest::newRow("minutes past 99 are not cut") << qint64(6005000) << qint64(7200000) << ""
                                                    << "100:05 / 120:00 ";
        QTest::newRow("with a status") << qint64(1000) << qint64(2000) << "Transcoding..."
                                      << "00:01 / 00:02 (Transcoding...)";
    }

    void timeLine()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        QCOMPARE(timeLineText(milliseconds(position), milliseconds(duration), status), expected);
    }

    void longAudioAndItsSeeks()
    {
        // The limit is in minutes and reaching it is enough. With a limit of 0 a duration of 0
        // would reach it too, so that case needs its own refusal.
        QVERIFY(isLongAudio(7min, 7));
        QVERIFY(!isLongAudio(6min + 59s, 7));
        QVERIFY(!isLongAudio(0s, 0));   // nothing playing
        // The step back is given in seconds: 40 s less 10 is 30000 ms, while 10 s less 15 would be
        // negative and stops at 0.
        QCOMPARE(seekBackTarget(10s, 15), 0ms);
        QCOMPARE(seekBackTarget(40s, 10), 30000ms);
        // The step forward is 30 s: 10 s becomes 40000 ms, and 190 s would become 220 s but stops
        // at the duration of 200 s.
        QCOMPARE(seekForwardTarget(190s, 200s), 200000ms);
        QCOMPARE(seekForwardTarget(10s, 200s), 40000ms);
    }

    void fadedTextColorKeepsHueSaturationAlpha()
    {
        const QColor base = QColor::fromRgba(0xFF013C6B);
        const QColor faded = fadedTextColor(base, 0.32);
        QCOMPARE(faded.alpha(), 255);
        QCOMPARE(faded.toHsl().hslHue(), base.toHsl().hslHue());
        // Saturation and lightness get a margin because converting between RGB and HSL rounds.
        QVERIFY(qAbs(faded.toHsl().hslSaturationF() - base.toHsl().hslSaturationF()) < 0.01);
        QVERIFY(qAbs(faded.toHsl().lightnessF() - 0.32) < 0.005);
        QCOMPARE(fadedTextColor(QColor(255, 0, 0, 128)).alpha(), 128);
    }

    void sleepPresets_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("label");
        QTest::newRow("minutes") << "en" << 15 << "15 min";
        QTest::newRow("just under an hour") << "en" << 59 << "59 min";
        QTest::newRow("an hour") << "en" << 60 << "1 hr";
        QTest::newRow("whole hours, rounded down") << "en" << 150 << "2 hr";
        QTest::newRow("eight hours") << "en" << 480 << "8 hr";
        QTest::newRow("Chinese minutes") << "zh" << 30 << "30 分钟";
        QTest::newRow("Chinese hours") << "zh" << 120 << "2 小时";
    }

    void sleepPresets()
    {
        QFETCH(QString, locale);
        QFETCH(int, minutes);
        QFETCH(QString, label);
        setAppLocale(QLocale(locale));
        QCOMPARE(sleepPresetLabel(minutes), label);
    }

    void sleepTexts()
    {
        // The results fit columns of 130: 259 holds one with 129 left over, 390 holds exactly
        // three.
        QCOMPARE(sleepPresetColumns(259), 1);
        QCOMPARE(sleepPresetColumns(390), 3);
        QCOMPARE(sleepPresetColumns(0), 1);   // before the first layout
        // Minutes are rounded down, so 59 min 59 s reads 59; below one full minute the text
        // changes altogether.
        QCOMPARE(sleepTimerText(3599s, true), QString("Remaining 59 minutes"));
        QCOMPARE(sleepTimerText(61s, true), QString("Remaining 1 minute"));
        QCOMPARE(sleepTimerText(59s, true), QString("About to stop"));
        QCOMPARE(sleepTimerText(600s, false), QString());
        setAppLocale(QLocale("zh"));
        QCOMPARE(sleepTimerText(120s, true), QString("还剩 2 分钟"));
        QCOMPARE(sleepTimerText(1s, true), QString("即将停止"));
    }

    void speedAndVolume()
    {
        QCOMPARE(rateText(1.0), QString("1.0"));
        QCOMPARE(rateText(1.25), QString("1.25"));
        QCOMPARE(rateText(0.1), QString("0.1"));
        QCOMPARE(rateText(2), QString("2.0"));
        // The second argument gives the direction: 2 adds 0.1, 0 takes 0.1 away and 1 changes
        // nothing. The result stays between 0 and 1.
        QCOMPARE(steppedVolume(0.95, 2), 1.0);
        QCOMPARE(steppedVolume(0.05, 0), 0.0);
        QCOMPARE(steppedVolume(0.2, 2), 0.3);   // hundredths, not 0.30000000000000004
        QCOMPARE(steppedVolume(0.5, 1), 0.5);
        // The full length is 144: 72 is half of it, 36 a quarter, and 1 is about 0.7 percent.
        QCOMPARE(volumePillPercent(72), 50);
        QCOMPARE(volumePillPercent(36), 25);
        QCOMPARE(volumePillPercent(1), 1);      // rounded up
        QCOMPARE(volumePillPercent(200), 100);  // the pill clamps
        QCOMPARE(volumePillPercent(0), 0);
    }

    void lyricOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0 << "0.0s";
        QTest::newRow("half a second earlier") << 500 << "0.5s";
        QTest::newRow("twice up") << -1000 << "-1.0s";
        QTest::newRow("later") << -1500 << "-1.5s";
    }

    void lyricOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, label);
        QCOMPARE(lyricOffsetLabel(offset), label);
    }

    void lyricPositions()
    {
        // The reader adds the offset and the seek takes it away, so a tapped line lands where the
        // reader shows it. Both stop at 0.
        QCOMPARE(lyricReaderPosition(1000, -3000), 0);   // never below the start
        QCOMPARE(lyricReaderPosition(1000, 1500), 2500);
        QCOMPARE(lyricSeekTarget(65000, 1500), 63500);
        QCOMPARE(formatPlayTime(milliseconds(lyricSeekTarget(65000, 1500))), QString("01:03"));
        QCOMPARE(lyricSeekTarget(500, 1500), 0);
    }

    void texts()
    {
        QCOMPARE(PlayerTexts::playModeLabel(0), QString("Sequential Play"));
        QCOMPARE(PlayerTexts::playModeLabel(1), QString("Shuffle Play"));
        QCOMPARE(PlayerTexts::playModeLabel(2), QString("Single Loop"));
        // 1970 itself already counts as unknown, not just the years before it.
        QCOMPARE(PlayerTexts::yearSubtitle(1970), QString("year: Unknown"));
        QCOMPARE(PlayerTexts::yearSubtitle(2001), QString("year: 2001"));
        setAppLocale(QLocale("zh"));
        QCOMPARE(PlayerTexts::playModeLabel(2), QString("单曲循环"));
        QCOMPARE(PlayerTexts::yearSubtitle(1960), QString("年代: 未知"));
    }
};

QTEST_GUILESS_MAIN(TestPlayerRules)
#include "tst_player_rules.moc"
