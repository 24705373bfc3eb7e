/*
 * Exercises PreferenceStore against real files: values are answered from memory, written in a
 * later turn of the event loop or at flush, and read back by a second store on the same path.
 * Damaged files, leftover temporary files and a store that was never opened are covered too, as
 * are the settings functions that read through the shared instance. The crash test starts this
 * same executable again as a writer child, kills it and inspects the file left behind, which is
 * why the program has its own main.
 */
#include "settings/preference_store.h"
#include "settings/settings_store.h"
#include "support/log_capture.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace velorin;

namespace {

// A file that cannot be opened reads as empty bytes. These parse to an empty JSON object, so a
// polling caller simply tries again.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The child of the crash test: saves ever larger records until it is killed.
int runWriter(const QString& path)
{
    // Runs in the child process on its own store, with no event loop turning, so the data reaches
    // the disk through the explicit flush.
    PreferenceStore store;
    store.open(path);
    QElapsedTimer clock;
    clock.start();
    // Each child goes on from the round its killed predecessor left on disk.
    const qint64 first = store.integer(QStringLiteral("round")).value_or(0) + 1;
    // The round and time limits end the child by itself if the parent never kills it.
    for (qint64 i = first; i < first + 100000 && clock.elapsed() < 30000; ++i) {
        // The blob encodes its round, so a torn write would show as a mismatch.
        store.setText(QStringLiteral("blob"), QString(300000 + int(i % 50) * 1000, QChar(u'a' + int(i % 26))));
        // The round follows the blob before a single flush, so the two belong to the same save.
        // Round 27, for example, goes with 327000 letters b: 27 % 50 gives the length and 27 % 26
        // the letter.
        store.setInteger(QStringLiteral("round"), i);
        store.flush();
        // Reported after the first flush, so the parent can count on one complete save being on
        // disk before it kills. The direct write bypasses stdio buffering, which could hold the
        // line back in a pipe.
        if (i == first) {
            if (::write(STDOUT_FILENO, "ready\n", 6) != 6)
                return 1;
        }
    }
    return 0;
}

} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT
private slots:
    void readsComeFromMemoryAndReachTheDisk()
    {
        test::TempAppFolder folder;
        PreferenceStore store;
        store.open(folder.support() + "/preferences.json");
        const QString record = QStringLiteral("{\"lyricUrl\":\"http://127.0.0.1/l\"}");
        store.setText("custom_api", record);
        store.setInteger("version", 1);
        QCOMPARE(store.text("custom_api"), std::optional<QString>(record));
        QCOMPARE(store.integer("version"), std::optional<qint64>(1));
        // A number is not handed out as text: the key exists, but a read of the other type finds
        // nothing.
        QCOMPARE(store.text("version"), std::nullopt);
        // The second store knows just what is on disk, so the pending changes have to be flushed
        // before it opens.
        store.flush();

        PreferenceStore again;
        again.open(store.filePath());
        QCOMPARE(again.text("custom_api"), store.text("custom_api"));
        QCOMPARE(again.integer("version"), std::optional<qint64>(1));
        again.remove("custom_api");
        again.flush();
        QVERIFY(!QJsonDocument::fromJson(readAll(store.filePath())).object().contains("custom_api"));
    }

    void changesOfOneTurnAreWrittenLater()
    {
        test::TempAppFolder folder;
        PreferenceStore store;
        store.open(folder.support() + "/preferences.json");
        store.setText("a", "1");
        store.setText("b", "2");
        QVERIFY2(!QFile::exists(store.filePath()), "the write must not happen inside setText");
        // Waiting runs the event loop, which the postponed write needs in order to happen.
        QVERIFY(QTest::qWaitFor([&] {
            return QJsonDocument::fromJson(readAll(store.filePath())).object().value("b") == "2";
        }, 5000));
    }

    void aClosedStoreReadsNothingAndWritesNothing()
    {
        test::TempAppFolder folder;
        PreferenceStore store;
        // Writes to a store that is not open are dropped, not held for a later open, and flush
        // creates no file.
        store.setText("a", "1");
        store.setInteger("version", 3);
        store.flush();
        QCOMPARE(store.text("a"), std::nullopt);
        QCOMPARE(store.integer("version"), std::nullopt);
        QVERIFY(QDir(folder.support()).isEmpty());

        // The program's store, through the settings functions.
        QVERIFY(!PreferenceStore::instance().isOpen());
        QCOMPARE(readSettingsVersion(), 0);
        QCOMPARE(readJsonObjectSetting("theme_settings"), std::nullopt);
    }

    void aDamagedFileIsKeptAsideAndTheStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json at all");
        // The text stops inside the nested record, as a partly written file would. The last row is
        // valid JSON, but its top level is a list where the store needs an object.
        QTest::newRow("cut off") << QByteArray("{\"version\": 1, \"theme_settings\": \"{\\\"a\\\"");
        QTest::newRow("a list") << QByteArray("[{\"version\": 1}]");
    }
    void aDamagedFileIsKeptAsideAndTheStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        test::TempAppFolder folder;
        test::LogCapture log;
        const QString path = folder.support() + "/preferences.json";
        writeFile(path, content);
        PreferenceStore store;
        store.open(path);
        QVERIFY(store.isOpen());
        QCOMPARE(store.integer("version"), std::nullopt);
        QVERIFY(!store.backupPath().isEmpty());
        // The backup must hold the original bytes unchanged, and the save further down must not
        // replace them.
        QCOMPARE(readAll(store.backupPath()), content);
        QVERIFY2(log.contains("配置文件无法读取", true), qPrintable(log.dump()));
        // The defaults can be saved again without touching the backup.
        store.setInteger("version", 1);
        store.flush();
        QCOMPARE(readAll(store.backupPath()), content);
        QVERIFY(QJsonDocument::fromJson(readAll(path)).isObject());
    }

    // A save killed mid-write leaves its temporary file; the next start removes it, and only it.
    void unfinishedSavesAreRemovedAtOpen()
    {
        test::TempAppFolder folder;
        const QString path = folder.support() + "/preferences.json";
        writeFile(path, "{\"version\": 1}");
        // The temporary file and the backup both begin with the store's file name, so the cleanup
        // has to tell them apart by suffix. The third file has a temporary suffix but belongs to
        // another file name.
        writeFile(path + ".aB3xYz", "{\"vers");
        writeFile(path + ".broken-20260101-010203-004", "kept");
        writeFile(folder.support() + "/other.json.aB3xYz", "not ours");
        PreferenceStore store;
        store.open(path);
        QCOMPARE(store.integer("version"), std::optional<qint64>(1));
        QVERIFY(!QFile::exists(path + ".aB3xYz"));
        QVERIFY(QFile::exists(path + ".broken-20260101-010203-004"));
        QVERIFY(QFile::exists(folder.support() + "/other.json.aB3xYz"));
    }

    void settingsTextThatIsNotAnObjectCannotBeRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::newRow("empty text is absent") << "" << true;
        QTest::newRow("object") << "{}" << true;
        QTest::newRow("list") << "[]" << false;
        QTest::newRow("not json") << "{oops" << false;
        QTest::newRow("a number") << "12" << false;
    }
    void settingsTextThatIsNotAnObjectCannotBeRead()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        test::TempAppFolder folder;
        PreferenceStore::instance().open(folder.support() + "/preferences.json");
        PreferenceStore::instance().setText("custom_api", text);
        bool threw = false;
        try {
            const auto o = readJsonObjectSetting("custom_api");
            // Reached when nothing was thrown: empty text gives no object, while "{}" gives an
            // object that is present but empty.
            QCOMPARE(o.has_value(), !text.isEmpty());
        } catch (const ReadError&) {
            threw = true;
        }
        // The shared store is closed ahead of the last comparison, because a failing QCOMPARE
        // returns at once and would leave it open for later tests.
        PreferenceStore::instance().close();
        QCOMPARE(threw, !readable);
    }

    void killingTheProcessDuringASaveLeavesAReadableFile()
    {
        test::TempAppFolder folder;
        const QString path = folder.support() + "/preferences.json";
        qint64 lastRound = 0;
        for (int attempt = 0; attempt < 6; ++attempt) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--writer", path});
            QVERIFY(child.waitForStarted(5000));
            // The wait also ends when the child stops early; the state check after it then fails
            // at once instead of after the full time-out.
            QVERIFY(QTest::qWaitFor([&] { return child.readAllStandardOutput().contains("ready")
                                          || child.state() != QProcess::Running; }, 20000));
            QCOMPARE(child.state(), QProcess::Running);
            // A random pause of 5 to 119 ms lets the kill land at different points of a save over
            // the six attempts.
            QTest::qWait(int(QRandomGenerator::global()->bounded(5, 120)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));
            // CrashExit shows that the signal ended the child, not a normal return from the writer
            // loop.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            PreferenceStore store;
            store.open(path);
            QVERIFY2(store.backupPath().isEmpty(), "the file was left half-written");
            const auto round = store.integer("round");
            QVERIFY(round.has_value());
            // The child starts at the stored round plus one, so a smaller number would mean that
            // an older save had come back.
            QVERIFY(*round >= lastRound);
            lastRound = *round;
            const QString blob = store.text("blob").value_or(QString());
            // Length and letter are worked out again from the stored round. A blob from a
            // different save, or one cut short, fails one of the two comparisons.
            QCOMPARE(blob.size(), 300000 + int(*round % 50) * 1000);
            QCOMPARE(blob.count(QChar(u'a' + int(*round % 26))), blob.size());
            store.close();
        }
        QVERIFY(lastRound >= 1);
    }
};

// With --writer and a path the process becomes the crash test's child and runs no tests; otherwise
// the arguments go to QTest.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]));
    TestPreferenceStore tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_preference_store.moc"
