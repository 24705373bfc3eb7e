/*
 * Covers logging from the layout of a single entry to the files on disk: which levels are written,
 * which day's file they go to and which old files are removed. Tests that write call initLogging
 * with a temporary folder of their own, and most of the dated ones pass a clock, so file names and
 * ages are known in advance. The logger is shared by the process, so each such call replaces the
 * setup left by an earlier test.
 */
#include "base/logging.h"
#include "support/log_capture.h"

#include <QtTest>

using namespace velorin;

namespace {
// A file that can't be opened reads as empty text, so the checks for expected content fail on a
// missing file.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
void touch(const QString& path, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    // The byte has to be on disk before the time is set; written later, on closing, it would move
    // the modification time to the present.
    f.flush();
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}
} // namespace

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void entryLayout_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("info") << int(LogLevel::info) << QStringLiteral("应用初始化完毕")
                              << QStringList{"   INFO 14:03:05.123 (+0:00:02.345678)", "   INFO 💡 应用初始化完毕"};
        // The time stands once, on a line of its own, and the label and icon are repeated for each
        // line of the message. Labels are right-aligned to the seven characters of WARNING.
        QTest::newRow("three lines keep one label")
            << int(LogLevel::warning) << QStringLiteral("a\nb\nc")
            << QStringList{"WARNING 14:03:05.123 (+0:00:02.345678)", "WARNING \u26A0\uFE0F a",
                           "WARNING \u26A0\uFE0F b", "WARNING \u26A0\uFE0F c"};
        QTest::newRow("error") << int(LogLevel::error) << QStringLiteral("x")
                               << QStringList{"  ERROR 14:03:05.123 (+0:00:02.345678)", "  ERROR ⛔ x"};
        QTest::newRow("debug") << int(LogLevel::debug) << QStringLiteral("d")
                               << QStringList{"  DEBUG 14:03:05.123 (+0:00:02.345678)", "  DEBUG 🐛 d"};
    }
    void entryLayout()
    {
        QFETCH(int, level);
        QFETCH(QString, message);
        QFETCH(QStringList, lines);
        const QDateTime at(QDate(2024, 5, 6), QTime(14, 3, 5, 123));
        // The elapsed time is in microseconds: 2'345'678 is 2 s and 345678 µs, printed as
        // +0:00:02.345678.
        QCOMPARE(formatLogEntry(LogLevel(level), message, at, 2'345'678), lines);
    }

    void elapsedPastAnHour()
    {
        // 3723 s and 1 µs make 1 h 2 min 3 s, so hours are carried over. The value doesn't fit a
        // signed 32-bit integer.
        const auto lines = formatLogEntry(LogLevel::info, "m", QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 3'723'000'001LL);
        QCOMPARE(lines.first(), QStringLiteral("   INFO 00:00:00.000 (+1:02:03.000001)"));
    }

    void sequencesAreWrittenAsIndentedJson()
    {
        QCOMPARE(logText(QVariantList{1, "a"}), QStringLiteral("[\n  1,\n  \"a\"\n]"));
        QCOMPARE(logText(QVariantMap{{"k", QVariantList{true}}}), QStringLiteral("{\n  \"k\": [\n    true\n  ]\n}"));
        // The type of the value decides, not its characters: a string containing brackets stays as
        // it is.
        QCOMPARE(logText(QStringLiteral("plain [text]")), QStringLiteral("plain [text]"));
    }

    void writesTheDaysFileAndHonoursTheThreshold_data()
    {
        QTest::addColumn<bool>("debugMode");
        QTest::newRow("info threshold") << false;
        QTest::newRow("debug mode") << true;
    }
    void writesTheDaysFileAndHonoursTheThreshold()
    {
        QFETCH(bool, debugMode);
        QTemporaryDir dir;
        const QDateTime now(QDate(2024, 3, 9), QTime(10, 0));
        // The fixed clock gives the file its date, so the name can be spelled out below.
        initLogging({dir.path(), debugMode, [now] { return now; }});
        const QString file = dir.filePath("vl_caches/logs/velorin-2024-03-09.log");
        QCOMPARE(logFilePathFor(now.date()), file);
        logTrace("trace-line");
        logDebug("debug-line");
        logInfo("info-line");
        const QString text = readAll(file);
        QVERIFY(text.contains("   INFO 💡 info-line\n"));
        // Trace stays out in both rows, while debug appears only with debug mode on. The info
        // check before it shows that the file was really read.
        QVERIFY(!text.contains("trace-line"));
        QCOMPARE(text.contains("  DEBUG 🐛 debug-line"), debugMode);
    }

    void entriesGoToTheFileOfTheDayTheyAreWritten()
    {
        QTemporaryDir dir;
        QDateTime now(QDate(2024, 3, 9), QTime(23, 59, 59, 999));
        // This clock holds a reference, unlike the fixed ones, so changing now moves the logger 2
        // ms across midnight without a new initLogging call.
        initLogging({dir.path(), false, [&now] { return now; }});
        logInfo("before");
        now = QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0, 1));
        logInfo("after");
        QVERIFY(readAll(dir.filePath("vl_caches/logs/velorin-2024-03-09.log")).contains("before"));
        QVERIFY(readAll(dir.filePath("vl_caches/logs/velorin-2024-03-10.log")).contains("after"));
    }

    void retentionKeepsSevenWholeDays()
    {
        QTemporaryDir dir;
        const QString logs = dir.filePath("vl_caches/logs");
        const QDateTime now(QDate(2024, 3, 9), QTime(12, 0));
        // Age is counted in whole days: exactly 8 days is removed, while 7 days 23 hours counts as
        // 7 and stays.
        touch(logs + "/velorin-old.log", now.addDays(-8));
        touch(logs + "/velorin-keep.log", now.addDays(-8).addSecs(3600)); // 7 days 23 hours
        touch(logs + "/velorin-seven.log", now.addDays(-7));
        touch(logs + "/sub/old.log", now.addDays(-9));
        touch(logs + "/sub/new.log", now.addDays(-1));
        // The old files are removed during this call, including those in subfolders, so the
        // results can be checked right after it.
        initLogging({dir.path(), false, [now] { return now; }});
        QVERIFY(!QFile::exists(logs + "/velorin-old.log"));
        QVERIFY(QFile::exists(logs + "/velorin-keep.log"));
        QVERIFY(QFile::exists(logs + "/velorin-seven.log"));
        QVERIFY(!QFile::exists(logs + "/sub/old.log"));
        QVERIFY(QFile::exists(logs + "/sub/new.log"));
    }

    void missingSupportFolderFails()
    {
        // An empty folder path is an error rather than a reason to log somewhere else.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, initLogging({QString(), false, {}}));
    }

    void tapSeesWhatPassesTheThreshold()
    {
        QTemporaryDir dir;
        initLogging({dir.path(), false, {}});
        test::LogCapture capture;
        logDebug("hidden");
        logWarning("shown");
        // The capture holds the bare message, without time, label or icon, and nothing for the
        // debug entry below the threshold.
        QCOMPARE(capture.messages(), QStringList{"shown"});
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
