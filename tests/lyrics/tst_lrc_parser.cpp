/*
 * Table-driven checks of how LRC text becomes times, headers and a main/translation pair, and of
 * the stamps and date texts written back. A function ending in _data fills rows, and QtTest runs
 * the function of the same name without that ending once per row, reading the columns by name with
 * QFETCH. The parser is called both directly, for raw times and headers, and through
 * parseLyricLines, which builds on stamps rewritten with three fraction digits. One test writes
 * the shared GlobalSettings; the others that parse pass the empty-line flag themselves, so their
 * order does not matter.
 */
#include "lyrics/date_time_format.h"
#include "lyrics/lrc_parser.h"
#include "settings/global_settings.h"

#include <QtTest>

#include <stdexcept>

using namespace velorin;

namespace {

// "time=text|text" per entry, in the parser's order: easy to read in a table and in a failure.
QStringList describe(const LrcParseResult& r)
{
    QStringList out;
    // The time goes in first because it holds digits only. The lyric goes in last, so a percent
    // sign in it is not taken for a place marker.
    for (const auto& e : r.times)
        out << QStringLiteral("%1=%2").arg(e.timeMs).arg(e.texts.join(u'|'));
    return out;
}

} // namespace

class TestLrcParser : public QObject {
    Q_OBJECT
private slots:
    // The column types and names here must match the QFETCH lines in parsesTimes; a mismatch fails
    // at run time, not when compiling.
    void parsesTimes_data()
    {
        QTest::addColumn<QString>("lrc");
        QTest::addColumn<bool>("ignoreEmpty");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("headers");

        QTest::newRow("two long tags on one line") << "[00:01.000][00:05.000]Hi" << false
                                                   << QStringList{"1000=Hi", "5000=Hi"} << QStringList{};
        // A long tag has a fraction, a short one does not. Once a line has a long tag its short
        // ones give no time, so 1000 is missing here and only 2500 remains.
        QTest::newRow("a long tag hides the short ones") << "[00:01][00:02.50]x" << false
                                                         << QStringList{"2500=x"} << QStringList{};
        QTest::newRow("short tags alone") << "[00:01][00:03] x " << false
                                          << QStringList{"1000=x", "3000=x"} << QStringList{};
        // 1 minute, 2 seconds and 3 tenths: 60000 + 2000 + 300 = 62300.
        QTest::newRow("colon before the fraction") << "[01:02:3]x" << false << QStringList{"62300=x"} << QStringList{};
        QTest::newRow("one digit is tenths") << "[00:12.3]a" << false << QStringList{"12300=a"} << QStringList{};
        QTest::newRow("two digits are hundredths") << "[00:12.34]a" << false << QStringList{"12340=a"} << QStringList{};
        // The fraction is read by its digit count, not as a plain number: "05" is 5 hundredths, so
        // 12000 + 50 = 12050, not 12005.
        QTest::newRow("leading zero hundredths") << "[00:12.05]a" << false << QStringList{"12050=a"} << QStringList{};
        QTest::newRow("three digits are milliseconds") << "[00:12.345]a" << false << QStringList{"12345=a"} << QStringList{};
        QTest::newRow("more digits cut to three") << "[00:12.34567]a" << false << QStringList{"12345=a"} << QStringList{};
        // Minutes are not limited to 59: 62 * 60000 + 5000 = 3725000.
        QTest::newRow("minutes past the hour") << "[62:05.000]a\n[123:00.00]b" << false
                                               << QStringList{"3725000=a", "7380000=b"} << QStringList{};
        // A line has to begin with the bracket itself. The two leading spaces are enough to drop a
        // line whose tag is otherwise valid.
        QTest::newRow("untagged lines are dropped") << "plain words\n[00:01.00]a\n  [00:02.00]indented" << false
                                                    << QStringList{"1000=a"} << QStringList{};
        // With ignoreEmpty off, a tag without text keeps its time and gets a single space as text.
        QTest::newRow("empty tagged line kept as a space") << "[00:01.00]\n[00:02.00]b" << false
                                                           << QStringList{"1000= ", "2000=b"} << QStringList{};
        QTest::newRow("empty tagged line skipped") << "[00:01.00]   \n[00:02.00]b" << true
                                                   << QStringList{"2000=b"} << QStringList{};
        // A bracketed line in which no time tag is found is kept whole as a header, the offset
        // line included: its 500 does not change the time 1000.
        QTest::newRow("metadata kept as a header") << "[ti:Song]\n[offset:500]\n[00:01.00]a" << false
                                                   << QStringList{"1000=a"} << QStringList{"[ti:Song]", "[offset:500]"};
        QTest::newRow("metadata dropped with ignoreEmptyLine") << "[ti:Song]\n[00:01.00]a" << true
                                                               << QStringList{"1000=a"} << QStringList{};
        // Texts that share a time are gathered under the first entry for it, so c joins b. The
        // entries are not sorted by time at this stage.
        QTest::newRow("keys in order of first appearance") << "[00:05.00]b\n[00:01.00]a\n[00:05.00]c" << false
                                                           << QStringList{"5000=b|c", "1000=a"} << QStringList{};
        QTest::newRow("carriage return trimmed from text, kept in header")
            << "[ar:X]\r\n[00:01.00] a \r\n" << false << QStringList{"1000=a"} << QStringList{"[ar:X]\r"};
        QTest::newRow("text after the last bracket") << "[00:01.00]a [b] c" << false << QStringList{"1000=c"} << QStringList{};
        QTest::newRow("open bracket without close is a header") << "[abc" << false << QStringList{} << QStringList{"[abc"};
        // The first line has the form of a tag but its number cannot be held. It yields neither a
        // time nor a header, and the next line is still read.
        QTest::newRow("overflowing numbers give no time")
            << "[99999999999999999999:00.00]x\n[00:01.00]y" << false << QStringList{"1000=y"} << QStringList{};
        // where a tag starts and ends inside the bracketed part of a line
        QTest::newRow("words between tags") << "[00:01.00]x[00:02.00]y" << false
                                            << QStringList{"1000=y", "2000=y"} << QStringList{};
        QTest::newRow("a tag after a bracket that opens none") << "[[00:01.00]a" << false
                                                               << QStringList{"1000=a"} << QStringList{};
        QTest::newRow("a tag cut short, then a whole one") << "[00:0[00:02.00]a" << false
                                                           << QStringList{"2000=a"} << QStringList{};
        // Minutes, seconds and fraction each need a digit. Without one the line has no tag and
        // falls back to being a header.
        QTest::newRow("a group without digits") << "[:01.00]a\n[00:.50]b\n[00:01.]c\n[00:01:]d" << false << QStringList{}
                                                << QStringList{"[:01.00]a", "[00:.50]b", "[00:01.]c", "[00:01:]d"};
        // Qt's own digit test accepts these characters as well, so a parser built on it would
        // wrongly find tags here.
        QTest::newRow("digits other than ASCII") << "[\u0660\u0661:02.00]a\n[\uFF10\uFF11:02]b" << false << QStringList{}
                                                 << QStringList{"[\u0660\u0661:02.00]a", "[\uFF10\uFF11:02]b"};
        QTest::newRow("a fourth group is no tag") << "[00:01.00.5]a\n[00:01:02:03]b" << false << QStringList{}
                                                  << QStringList{"[00:01.00.5]a", "[00:01:02:03]b"};
        QTest::newRow("a short tag between long ones") << "[00:01.00][00:03][00:05.5]a" << false
                                                       << QStringList{"1000=a", "5500=a"} << QStringList{};
    }

    void parsesTimes()
    {
        QFETCH(QString, lrc);
        QFETCH(bool, ignoreEmpty);
        QFETCH(QStringList, times);
        QFETCH(QStringList, headers);
        // The flag is passed explicitly, which keeps these rows independent of the global theme
        // setting.
        const auto result = parseLrcByTime(lrc, ignoreEmpty);
        QCOMPARE(describe(result), times);
        QCOMPARE(result.headerLines, headers);
    }

    void splitsTranslations_data()
    {
        QTest::addColumn<QString>("lrc");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("translation");

        QTest::newRow("no tags: text unchanged") << "just words\nmore" << "just words\nmore" << "";
        // Text in these brackets at the very end of a line is split off under the same stamp. The
        // space inside the brackets survives.
        QTest::newRow("bracketed translation") << "[00:01.00]word 【译文 】" << "[00:01.000]word" << "[00:01.000]译文 ";
        QTest::newRow("anything after the bracket keeps one line")
            << "[00:01.00]word【译文】!" << "[00:01.000]word【译文】!" << "";
        QTest::newRow("two texts: main and translation") << "[00:01.00]a\n[00:01.00]b" << "[00:01.000]a" << "[00:01.000]b";
        // Exactly two texts at one time make a pair of main and translation. With three there is
        // no telling which is which, so they stay together.
        QTest::newRow("three texts: all main") << "[00:01.00]a\n[00:01.00]b\n[00:01.00]c"
                                               << "[00:01.000]a\n[00:01.000]b\n[00:01.000]c" << "";
        // Sorting moves time 1000 before 2000 but must keep file order within a time: orig comes
        // before trans, and x before y, or main and translation would change places.
        QTest::newRow("original and translation never swap, output ascending")
            << "[00:02.00]x\n[00:01.00]orig\n[00:02.00]y\n[00:01.00]trans"
            << "[00:01.000]orig\n[00:02.000]x" << "[00:01.000]trans\n[00:02.000]y";
        QTest::newRow("header line opens the main text") << "[ti:T]\n[00:01.5]a" << "[ti:T]\n[00:01.500]a" << "";
        // Order follows the time as a number: 1000 comes before 3725000.
        QTest::newRow("hours keep their order") << "[62:05.00]late\n[00:01.00]early"
                                                << "[00:01.000]early\n[62:05.000]late" << "";
    }

    void splitsTranslations()
    {
        QFETCH(QString, lrc);
        QFETCH(QString, main);
        QFETCH(QString, translation);
        // The result is always compared as two entries, main first, so a missing translation shows
        // as an empty string and not as a shorter list.
        QCOMPARE(parseLyricLines(lrc, false), (QStringList{main, translation}));
    }

    void ownStampsReadBackUnchanged()
    {
        const QString lrc = QStringLiteral("[00:00.005]a\n[01:01.005]b\n[62:05.000]c");
        QCOMPARE(parseLyricLines(lrc, true).first(), lrc);
    }

    void readsTheThemeSettingAtEachParse()
    {
        const QString lrc = QStringLiteral("[00:01.00]\n[00:02.00]b");
        // This writes the process-wide settings and does not restore them: ignoreEmptyLine stays
        // true after the test. A new test that relies on the setting has to set it first.
        GlobalSettings::instance().theme.ignoreEmptyLine = false;
        QCOMPARE(parseLyricLines(lrc).first(), QStringLiteral("[00:01.000] \n[00:02.000]b"));
        GlobalSettings::instance().theme.ignoreEmptyLine = true;
        QCOMPARE(parseLyricLines(lrc).first(), QStringLiteral("[00:02.000]b"));
        QCOMPARE(parseLrcByTime(lrc).times.size(), 1);
    }

    void writesStamps_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("5 ms") << qint64(5) << "[00:00.005]";
        QTest::newRow("61,005 ms") << qint64(61005) << "[01:01.005]";
        // There is no hour field: 3725000 / 60000 is 62 minutes, and the remaining 5000 ms are 5
        // seconds.
        QTest::newRow("past one hour") << qint64(3725000) << "[62:05.000]";
        QTest::newRow("negative is zero") << qint64(-40) << "[00:00.000]";
    }

    void writesStamps()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, stamp);
        QCOMPARE(lrcTimeStamp(ms), stamp);
    }

    void formatsDateTimes_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("short tokens") << "yy/M/d" << "24/3/5";
        // The single M stays as a letter once MM has been replaced, though M alone is a token in
        // the row above.
        QTest::newRow("long token wins over a lone short one") << "MM M" << "03 M";
        QTest::newRow("default pattern") << QString() << "2024-03-05 07:08:09";
        QTest::newRow("milliseconds") << "HH:mm:ss.SSS" << "07:08:09.045";
    }

    void formatsDateTimes()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
        // A null pattern stands for the call without a pattern argument, so that row checks the
        // default. An empty but non-null text would take the other branch.
        QCOMPARE(pattern.isNull() ? formatDateTime(at) : formatDateTime(at, pattern), text);
    }

    void millisecondsBecomeUtcDateTimes()
    {
        const QDateTime t = dateTimeFromMillis(61005);
        QCOMPARE(t.timeSpec(), Qt::UTC);
        QCOMPARE(formatDateTime(t, QStringLiteral("HH:mm:ss.SSS")), QStringLiteral("00:01:01.005"));
        // The limit is 8.64e15 ms, or 100,000,000 days, either side of the epoch. Both calls go
        // one millisecond past it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dateTimeFromMillis(8'640'000'000'000'001LL));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, dateTimeFromMillis(-8'640'000'000'000'001LL));
    }
};

QTEST_GUILESS_MAIN(TestLrcParser)
#include "tst_lrc_parser.moc"
