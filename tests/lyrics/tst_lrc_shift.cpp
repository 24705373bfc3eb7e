/*
 * Moves the time tags inside LRC text by an offset and compares the new text, then checks the
 * result against the parser. The new time is the old one minus the offset, so a positive offset
 * makes lines come earlier. Tags are written back with three fraction digits, while other text
 * stays as it was.
 */
#include "lyrics/lrc_parser.h"
#include "lyrics/lrc_shift.h"

#include <QtTest>

using namespace velorin;

class TestLrcShift : public QObject {
    Q_OBJECT

private slots:
    void shiftLrcTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("expected");

        const QString lyric = "[ti:Song]\n[00:01.000]a\n[00:02.000]b";
        QTest::newRow("offset 0 keeps the text as it is") << lyric << qint64(0) << lyric;
        QTest::newRow("no time tag") << "[ti:Song]\nplain words" << qint64(500) << "[ti:Song]\nplain words";
        QTest::newRow("+500 moves a line earlier") << "[00:01.000]a" << qint64(500) << "[00:00.500]a";
        QTest::newRow("-500 moves a line later") << "[00:01.000]a" << qint64(-500) << "[00:01.500]a";
        QTest::newRow("before the start stops at 0") << "[00:01.000]a" << qint64(2000) << "[00:00.000]a";
        // Both a (500 - 1000) and b (800 - 1000) fall below zero. a stops at 0 and b gets 1 ms, so
        // the two keep distinct times in their order; c simply becomes 4000.
        QTest::newRow("floor keeps the order of early lines")
            << "[00:00.500]a\n[00:00.800]b\n[00:05.000]c" << qint64(1000)
            << "[00:00.000]a\n[00:00.001]b\n[00:04.000]c";
        // a moves to 10.500, the very tag b had. Replacing tag by tag over the whole text would
        // then move a twice, to 11.000.
        QTest::newRow("a moved tag is not moved again")
            << "[00:10.000]a\n[00:10.500]b" << qint64(-500) << "[00:10.500]a\n[00:11.000]b";
        // Equal times must stay equal, or the parser would no longer pair a line with its
        // translation.
        QTest::newRow("a line and its translation share one new tag")
            << "[00:03.000]hello\n[00:03.000]你好\n[00:04.000]x" << qint64(1000)
            << "[00:02.000]hello\n[00:02.000]你好\n[00:03.000]x";
        QTest::newRow("several tags on one line") << "[00:03.000][00:09.000]chorus" << qint64(1000)
                                                 << "[00:02.000][00:08.000]chorus";
        QTest::newRow("colon before the fraction") << "[01:02:300]a" << qint64(300) << "[01:02.000]a";
        // 62500 - 5 = 62495; reading the 5 as milliseconds would give 62000.
        QTest::newRow("one fraction digit is tenths") << "[01:02.5]a" << qint64(5) << "[01:02.495]a";
        QTest::newRow("two fraction digits are hundredths") << "[00:12.34]a" << qint64(40) << "[00:12.300]a";
        QTest::newRow("an hour-plus stamp keeps its minutes") << "[61:05.000]a" << qint64(1000) << "[61:04.000]a";
        QTest::newRow("an absurd number is left as written") << "[9999999999:00.00]a" << qint64(1000)
                                                            << "[9999999999:00.00]a";
    }

    void shiftLrcTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(qint64, offset);
        QFETCH(QString, expected);
        QCOMPARE(velorin::shiftLrcTimestamps(text, offset), expected);
    }

    // The shifter and the parser read a tag the same way: a shifted text parses to the
    // parser's own times minus the offset.
    void agreesWithTheParser()
    {
        // The earliest time is 12340, well above the offset of 250, so the stop at zero does not
        // disturb the plain subtraction.
        const QString text = "[00:12.34]a\n[01:02.5]b\n[62:00.123]c";
        const LrcParseResult before = parseLrcByTime(text, true);
        const LrcParseResult after = parseLrcByTime(velorin::shiftLrcTimestamps(text, 250), true);
        QCOMPARE(after.times.size(), before.times.size());
        for (int i = 0; i < before.times.size(); ++i)
            QCOMPARE(after.times[i].timeMs, before.times[i].timeMs - 250);
    }
};

QTEST_GUILESS_MAIN(TestLrcShift)
#include "tst_lrc_shift.moc"
