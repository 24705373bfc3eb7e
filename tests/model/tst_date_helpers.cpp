/*
 * Checks the helpers that format dates by pattern, read date texts and epoch seconds, and
 * recognise blank text. Qt Test calls a slot ending in _data to build a table, then runs the slot
 * it is named after once for each row. All cases share one process-wide time zone, set before the
 * first of them, and both the expected local values and the helpers' answers depend on it.
 * Malformed date text must come back absent, while malformed epoch text must throw ReadError.
 */
#include "model/date_helpers.h"
#include "model/read_error.h"
#include "model/text_form.h"
#include "model/text_helpers.h"
#include "support/local_time.h"

#include <QTimeZone>
#include <QtTest>

#include <ctime>

using namespace velorin;

constexpr char kZone[] = "America/New_York";

class TestDateHelpers : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, the _data ones included, so no local
    // QDateTime in a table is built under the machine's own zone.
    void initTestCase()
    {
        // A zone with summer time, whatever the machine's: the cases below sit on its changes.
        qputenv("TZ", kZone);
        // qputenv only changes the environment; tzset makes the C library read TZ again, so that
        // its local time follows the new zone.
        tzset();
    }

    void patterns_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // The month, day, hour and milliseconds are single digits, so padded and plain tokens give
        // different text: MM is 05 but M is 5, and S is 5 where SSS would be 005.
        const QDateTime may(QDate(2024, 5, 7), QTime(8, 9, 10, 5), Qt::LocalTime);
        QTest::newRow("compact") << may << "yyyyMMddHHmmss" << "20240507080910";
        QTest::newRow("lrc stamp") << QDateTime(QDate(1970, 1, 1), QTime(0, 1, 2, 5), Qt::UTC) << "mm:ss.SSS"
                                   << "01:02.005";
        QTest::newRow("two-digit year") << may << "yy/M/d" << "24/5/7";
        QTest::newRow("short tokens plain") << may << "H:m:s.S" << "8:9:10.5";
        // A lone M is a month number in "yy/M/d", but beside MM it stays in the output as the
        // letter.
        QTest::newRow("long month next to lone M") << may << "MM M" << "05 M";
        QTest::newRow("no tokens") << may << "--" << "--";
        // The fields are taken without conversion to local time: 23:00 UTC is 18:00 in New York,
        // so a converted value would print "02 18".
        QTest::newRow("utc fields as held") << QDateTime(QDate(2024, 1, 2), QTime(23, 0), Qt::UTC) << "dd HH"
                                            << "02 23";
    }
    void patterns()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QCOMPARE(formatDatePattern(value, pattern), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");   // invalid: absent
        const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QTest::newRow("utc") << "2024-01-02T03:04:05Z" << utc;
        // A positive offset is subtracted to reach UTC: 05:04:05 minus two hours is 03:04:05. The
        // next row adds two hours to 01:04:05 and lands on the same instant.
        QTest::newRow("offset") << "2024-01-02T05:04:05+02:00" << utc;
        QTest::newRow("compact offset") << "2024-01-02T01:04:05-0200" << utc;
        // Digits past the milliseconds are dropped, .123456 becoming 123 ms, and text without a
        // zone is read as local time.
        QTest::newRow("space and microseconds")
            << "2024-01-02 03:04:05.123456" << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 123), Qt::LocalTime);
        QTest::newRow("date only") << "2024-01-02" << QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("not a date") << "not a date" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("month 13") << "2024-13-01" << QDateTime();
        QTest::newRow("hour 25") << "2024-01-01T25:00:00" << QDateTime();
        QTest::newRow("trailing junk") << "2024-01-01x" << QDateTime();
        // The common shapes take a short path; its edges must answer as the general reading does.
        QTest::newRow("one fraction digit") << "2024-01-02T03:04:05.1Z" << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 100), Qt::UTC);
        // The fraction is a decimal part and not a count of milliseconds, so 25 means 250 ms; a
        // comma serves as well as a dot.
        QTest::newRow("comma fraction") << "2024-01-02T03:04:05,25Z" << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 250), Qt::UTC);
        QTest::newRow("dot without digits") << "2024-01-02T03:04:05.Z" << QDateTime();
        QTest::newRow("hours and minutes only") << "2024-01-02T03:04Z" << QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC);
        QTest::newRow("space before the zone") << "2024-01-02T03:04:05 Z" << utc;
        QTest::newRow("offset of 24 hours") << "2024-01-02T03:04:05+24:00" << QDateTime();
        QTest::newRow("zone then junk") << "2024-01-02T03:04:05Zx" << QDateTime();
        // February 2024 has 29 days. The date is refused, not rolled over into March.
        QTest::newRow("day 30 of February") << "2024-02-30T03:04:05Z" << QDateTime();
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢٠٢٤-01-02") << QDateTime();
    }
    // Runs both readers on the same text. They must agree on whether there is a value and on its
    // instant, and differ only in the time spec they return.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const auto local = parseDateTimeOrNull(text);
        const auto utc = parseDateTimeUtcOrNull(text);
        QCOMPARE(local.has_value(), instant.isValid());
        QCOMPARE(utc.has_value(), instant.isValid());
        // Both optionals are empty for such a row, so the dereferences below must not be reached.
        if (!instant.isValid())
            return;
        QVERIFY(test::isLocalTime(*local));
        QCOMPARE(utc->timeSpec(), Qt::UTC);
        QCOMPARE(local->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
        QCOMPARE(utc->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }

    // Local values read as Qt's local time reads them: the same instant, wall time and stored text,
    // also where the clocks change (a wall time in the repeated hour could mean either instant).
    void localTimeAsLibcReadsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("epochSeconds");
        QTest::addColumn<QDateTime>("expected");
        // Built by Qt under the process zone, so these expectations hold whatever choice Qt makes
        // for an ambiguous wall time.
        auto local = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime); };
        auto fromUtc = [](int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toLocalTime(); };
        QTest::newRow("winter") << "2024-01-15T08:00:00.000" << false << local(2024, 1, 15, 8, 0);
        QTest::newRow("summer") << "2024-07-15 08:00:00" << false << local(2024, 7, 15, 8, 0);
        // Clocks go back at 02:00 on this day, so 01:30 happens twice, at 05:30 and at 06:30 UTC.
        // The text does not say which, and the reader must pick the one Qt picks.
        QTest::newRow("repeated hour") << "2024-11-03T01:30:00.000" << false << local(2024, 11, 3, 1, 30);
        QTest::newRow("repeated hour in 1970") << "1970-10-25T01:30:00" << false << local(1970, 10, 25, 1, 30);
        QTest::newRow("the day before the change") << "2024-11-02T01:30:00" << false << local(2024, 11, 2, 1, 30);
        // invalid: no such time, so absent as before
        QTest::newRow("skipped hour") << "2024-03-10T02:30:00" << false << local(2024, 3, 10, 2, 30);
        QTest::newRow("after the skipped hour") << "2024-03-10T03:30:00" << false << local(2024, 3, 10, 3, 30);
        QTest::newRow("date on a change day") << "2024-03-10" << false << local(2024, 3, 10, 0, 0);
        QTest::newRow("far ahead") << "2100-07-01T12:00:00" << false << local(2100, 7, 1, 12, 0);
        // This row and the next share the wall time 01:30 but lie an hour apart, at UTC-4 and then
        // UTC-5. Only the comparison of milliseconds tells them apart.
        QTest::newRow("utc, first pass of the hour") << "2024-11-03T05:30:00Z" << false << fromUtc(2024, 11, 3, 5, 30);
        QTest::newRow("utc, second pass of the hour") << "2024-11-03T06:30:00Z" << false << fromUtc(2024, 11, 3, 6, 30);
        QTest::newRow("offset in summer") << "2024-07-15T08:00:00+02:00" << false << fromUtc(2024, 7, 15, 6, 0);
        // 1730615400 is 2024-11-03 06:30 UTC, the later of the two 01:30s; a reader that went
        // through the wall time alone could land an hour early.
        QTest::newRow("epoch, second pass of the hour") << "1730615400" << true << fromUtc(2024, 11, 3, 6, 30);
        QTest::newRow("epoch zero") << "0" << true << fromUtc(1970, 1, 1, 0, 0);
    }
    void localTimeAsLibcReadsIt()
    {
        // Without zone data the clock changes that these rows rely on are not available.
        if (!QTimeZone(kZone).isValid())
            QSKIP("no time-zone data on this machine");
        QFETCH(QString, text);
        QFETCH(bool, epochSeconds);
        QFETCH(QDateTime, expected);
        const auto value = epochSeconds ? epochSecondsToDateTime(text) : parseDateTimeOrNull(text);
        QCOMPARE(value.has_value(), expected.isValid());
        if (!value)
            return;
        QVERIFY(test::isLocalTime(*value));
        QCOMPARE(value->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        QCOMPARE(value->date(), expected.date());
        QCOMPARE(value->time(), expected.time());
        QCOMPARE(formatDateTimeIso(*value), formatDateTimeIso(expected));
    }

    void absentTextParsesToAbsent()
    {
        QVERIFY(!parseDateTimeOrNull(std::nullopt));
        // Overlong text of nothing but digits is absent too, and does not throw.
        QVERIFY(!parseDateTimeOrNull(QString(100000, u'9')));
    }

    // Absent or empty text gives no value, but text that is present must be a whole number within
    // range, or ReadError is thrown.
    void epochSeconds()
    {
        const auto epoch = epochSecondsToDateTime(QString("0"));
        QVERIFY(epoch);
        QVERIFY(test::isLocalTime(*epoch));
        QCOMPARE(epoch->toMSecsSinceEpoch(), 0);
        QCOMPARE(epochSecondsToDateTime(QString("1700000000"))->toSecsSinceEpoch(), 1700000000);
        QVERIFY(!epochSecondsToDateTime(QString()));
        QVERIFY(!epochSecondsToDateTime(std::nullopt));
        QVERIFY_THROWS_EXCEPTION(ReadError, epochSecondsToDateTime(QString("abc")));
        QVERIFY_THROWS_EXCEPTION(ReadError, epochSecondsToDateTime(QString("1.5")));
        // The largest accepted value is 8640000000000 seconds, exactly 100,000,000 days of 86,400
        // seconds; one second more is refused. The next case has 23 digits and does not even fit a
        // 64-bit integer.
        QVERIFY_THROWS_EXCEPTION(ReadError, epochSecondsToDateTime(QString("8640000000001")));
        QVERIFY_THROWS_EXCEPTION(ReadError, epochSecondsToDateTime(QString("99999999999999999999999")));
        QVERIFY(epochSecondsToDateTime(QString("8640000000000")));
    }

    void emptyTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("empty");
        QTest::newRow("three spaces") << std::optional<QString>("   ") << true;
        QTest::newRow("space letter space") << std::optional<QString>(" a ") << false;
        QTest::newRow("absent") << std::optional<QString>() << true;
        QTest::newRow("tab and newline") << std::optional<QString>("\t\n") << true;
    }
    // Text counts as empty when it is absent or holds only whitespace, tabs and newlines included;
    // one letter among the spaces is enough to make it non-empty.
    void emptyTexts()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, empty);
        QCOMPARE(isEmptyText(text), empty);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDateHelpers)
#include "tst_date_helpers.moc"
