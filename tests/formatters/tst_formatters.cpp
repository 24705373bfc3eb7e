/*
 * Pins down the size formatter, the IPv4 check and the pattern matcher by example. For the first
 * two, Qt Test runs the slot once for each row that the slot of the same name ending in _data
 * adds, and the slot fetches the row's values by column name.
 */
#include "base/formatters.h"

#include <QtTest>

using namespace velorin;

class TestFormatters : public QObject {
    Q_OBJECT
private slots:
    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // The casts are needed: a row's values must have exactly the types of the columns, and a
        // plain 0 is an int.
        QTest::newRow("zero") << qint64(0) << 0 << "0 B";
        QTest::newRow("zero ignores decimals") << qint64(0) << 2 << "0 B";
        QTest::newRow("negative") << qint64(-5) << 2 << "0 B";
        QTest::newRow("one byte") << qint64(1) << 0 << "1 B";
        QTest::newRow("1023") << qint64(1023) << 0 << "1023 B";
        QTest::newRow("1024") << qint64(1024) << 0 << "1 KB";
        QTest::newRow("1536 two decimals") << qint64(1536) << 2 << "1.50 KB";
        // 1048575 / 1024 is 1023.999, which two decimals show as 1024.00: the unit is picked from
        // the bytes before rounding.
        QTest::newRow("rounds up within the unit") << qint64(1048575) << 2 << "1024.00 KB";
        QTest::newRow("1 MiB") << qint64(1048576) << 0 << "1 MB";
        QTest::newRow("2 GiB") << (qint64(2) << 30) << 2 << "2.00 GB";
        QTest::newRow("exactly 1 TiB") << (qint64(1) << 40) << 0 << "1 TB";
        // TB is the largest unit, so 2^50 / 2^40 = 1024 is shown in it.
        QTest::newRow("1 PiB stays in TB") << (qint64(1) << 50) << 0 << "1024 TB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(formatFileSize(bytes, decimals), expected);
    }

    void ipv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain") << "192.168.1.10" << true;
        QTest::newRow("with scheme and port") << "http://192.168.1.10:4533" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("host name") << "music.example.org" << false;
        QTest::newRow("three parts") << "10.0.1" << false;
    }
    void ipv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(isIpv4Address(text), expected);
    }

    void patternIsUnanchoredAndEmptyTextNeverMatches()
    {
        QVERIFY(matchesPattern(QStringLiteral("b+"), QStringLiteral("abbbc")));
        QVERIFY(!matchesPattern(QStringLiteral("^b"), QStringLiteral("abc")));
        // The expression by itself would match an empty text, so the false answer has to come from
        // a rule about the text.
        QVERIFY(!matchesPattern(QStringLiteral(".*"), QString()));
        // An unclosed group is not a valid expression; it counts as no match, even against the
        // same character.
        QVERIFY(!matchesPattern(QStringLiteral("("), QStringLiteral("(")));
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
