/*
 * Tests SecretBox, which turns secrets into marked text and back, and the choice of where its key
 * lives. Boxes are opened on key files in a temporary folder or through a KeyVault, played by a
 * fake keyring with preset answers or by the real desktop keyring. A value protected by one box is
 * often opened by another, which shows whether both ended up with the same key. For the real
 * keyring, the program also starts itself as a child on a private session bus.
 */
#include "settings/key_vault.h"
#include "settings/secret_box.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_app_folder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

using namespace velorin;

namespace {

// A keyring that answers as told and remembers what it was given.
class FakeVault : public KeyVault {
public:
    explicit FakeVault(Status status, QByteArray key = {}, bool acceptWrite = true)
        : m_status(status), m_key(std::move(key)), m_acceptWrite(acceptWrite) {}

    QCoro::Task<ReadResult> read() override
    {
        co_return ReadResult{m_status, m_key, m_status == Status::unavailable ? QStringLiteral("no service") : QString()};
    }
    // An accepted key turns the status to found, so a box that opens later on the same vault reads
    // that key back. A refused write changes nothing and is not counted.
    QCoro::Task<bool> write(const QByteArray& key) override
    {
        if (m_acceptWrite) {
            m_key = key;
            m_status = Status::found;
            ++writes;
        }
        co_return m_acceptWrite;
    }
    QByteArray storedKey() const { return m_key; }
    int writes = 0;

private:
    Status m_status;
    QByteArray m_key;
    bool m_acceptWrite;
};

// The mask keeps the permission bits and drops the file type. A missing file gives -1, which can
// never pass for 0600.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class TestSecretBox : public QObject {
    Q_OBJECT
private slots:
    void protectedValuesOpenAgainAndPlainValuesPassThrough_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("password") << "pa55w0rd!";
        QTest::newRow("chinese") << "密码：秘密";
        QTest::newRow("long token") << QString(5000, u'x');
        // This plain text has a prefix of its own; it must still count as unprotected, since the
        // box goes by its own marker.
        QTest::newRow("looks like the subsonic hex form") << "enc:70617373";
    }
    void protectedValuesOpenAgainAndPlainValuesPassThrough()
    {
        QFETCH(QString, plain);
        test::TempAppFolder folder;
        SecretBox box;
        box.openWithKeyFile(folder.support() + "/secret.key");
        const QString stored = box.protect(plain);
        QVERIFY(stored.startsWith("vlsec1:"));
        QVERIFY(!stored.contains(plain));
        // Protecting the same text twice must give different results, so equal secrets cannot be
        // recognised by comparing stored values.
        QVERIFY2(box.protect(plain) != stored, "every value gets its own nonce");
        QCOMPARE(box.unprotect(stored), plain);
        // A value from an older, unprotected file reads as it is.
        QVERIFY(!SecretBox::isProtected(plain));
        QCOMPARE(box.unprotect(plain), plain);
    }

    void theKeyFileIsPrivateAndOpensOldValues()
    {
        test::TempAppFolder folder;
        const QString keyFile = folder.support() + "/secret.key";
        QString stored;
        {
            // The first box lives in an inner scope, so the next one can get the key from the file
            // alone.
            SecretBox box;
            box.openWithKeyFile(keyFile);
            QCOMPARE(box.keySource(), SecretBox::KeySource::keyFile);
            stored = box.protect("secret");
        }
        QCOMPARE(fileMode(keyFile), 0600);
        SecretBox again;
        again.openWithKeyFile(keyFile);
        QCOMPARE(again.unprotect(stored), QString("secret"));

        // A key file that others could read is tightened.
        QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        test::LogCapture log;
        SecretBox loose;
        loose.openWithKeyFile(keyFile);
        QCOMPARE(fileMode(keyFile), 0600);
        QCOMPARE(loose.unprotect(stored), QString("secret"));
        QVERIFY(log.contains("密钥文件权限过宽", true));
    }

    void valuesThatDoNotOpenRaiseAnError_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another key") << "key";
        QTest::newRow("changed byte") << "tamper";
        QTest::newRow("cut short") << "short";
        QTest::newRow("not base64") << "garbage";
        QTest::newRow("box closed") << "closed";
    }
    void valuesThatDoNotOpenRaiseAnError()
    {
        QFETCH(QString, how);
        test::TempAppFolder folder;
        SecretBox box;
        box.openWithKeyFile(folder.support() + "/a.key");
        QString stored = box.protect("secret value");
        if (how == "key") {
            // Opening again with another file replaces the key, so the value made under a.key no
            // longer fits.
            box.openWithKeyFile(folder.support() + "/b.key");
        } else if (how == "tamper") {
            // Skips the seven characters of the vlsec1: marker, then flips the lowest bit of one
            // byte. The text stays valid base64 of the same length, so the change has to be
            // noticed when the value is opened.
            QByteArray raw = QByteArray::fromBase64(stored.mid(7).toLatin1());
            raw[20] = char(raw[20] ^ 1);
            stored = "vlsec1:" + QString::fromLatin1(raw.toBase64());
        } else if (how == "short") {
            // Twelve characters leave the marker and five more, too little for a whole value.
            stored = stored.left(12);
        } else if (how == "garbage") {
            stored = "vlsec1:@@@@";
        } else {
            box.close();
        }
        QVERIFY_THROWS_EXCEPTION(SecretBoxError, box.unprotect(stored));
        // A closed box refuses to protect as well; it does not hand back the plain text for
        // storing.
        if (how == "closed")
            QVERIFY_THROWS_EXCEPTION(SecretBoxError, box.protect("x"));
    }

    void theKeyringIsPreferredAndTheKeyFileIsTheFallback()
    {
        test::TempAppFolder folder;
        const QString keyFile = folder.support() + "/secret.key";

        // No keyring service: key file, said once.
        test::LogCapture log;
        FakeVault none(KeyVault::Status::unavailable);
        SecretBox box;
        test::runTask(box.open(keyFile, &none));
        QCOMPARE(box.keySource(), SecretBox::KeySource::keyFile);
        QVERIFY(QFile::exists(keyFile));
        const QString fromFile = box.protect("pw");
        // The second open meets the same missing service, but the log must still hold a single
        // message about it.
        test::runTask(box.open(keyFile, &none));
        QCOMPARE(log.count("系统钥匙串不可用", true), 1);

        // The keyring answers with nothing, but the older key file still opens its values.
        FakeVault empty(KeyVault::Status::notFound);
        // A new key made for this empty keyring would leave fromFile unreadable, so an existing
        // key file takes precedence over creating one.
        test::runTask(box.open(keyFile, &empty));
        QCOMPARE(box.keySource(), SecretBox::KeySource::keyFile);
        QCOMPARE(box.unprotect(fromFile), QString("pw"));

        // A first start with a keyring: the new key goes there and no file is written.
        QFile::remove(keyFile);
        FakeVault fresh(KeyVault::Status::notFound);
        test::runTask(box.open(keyFile, &fresh));
        QCOMPARE(box.keySource(), SecretBox::KeySource::keyring);
        QCOMPARE(fresh.writes, 1);
        QCOMPARE(fresh.storedKey().size(), 32);
        QVERIFY(!QFile::exists(keyFile));
        const QString fromKeyring = box.protect("pw");
        SecretBox later;
        // The fake keyring now reports the key as found, so this box gets the key that the first
        // one stored there.
        test::runTask(later.open(keyFile, &fresh));
        QCOMPARE(later.unprotect(fromKeyring), QString("pw"));

        // A keyring that refuses the new key.
        FakeVault refusing(KeyVault::Status::notFound, {}, false);
        test::runTask(box.open(keyFile, &refusing));
        QCOMPARE(box.keySource(), SecretBox::KeySource::keyFile);
        QCOMPARE(fileMode(keyFile), 0600);
    }

    void theDesktopKeyringGivesUpQuicklyWithoutAService()
    {
        // With no session bus, and with a bus that has no Secret Service, the box falls back
        // to the key file within the keychain job's time-out.
        test::TempAppFolder folder;
        QElapsedTimer clock;
        clock.start();
        QtKeychainVault vault(QStringLiteral("VelorinTest"), QStringLiteral("probe"), std::chrono::milliseconds(1500));
        SecretBox box;
        test::runTask(box.open(folder.support() + "/secret.key", &vault), 10000);
        QVERIFY(box.isOpen());
        // The vault may wait 1500 ms for an answer; the wider limit leaves room for slow machines
        // while still catching a hang.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

        const QString runner = QStandardPaths::findExecutable("dbus-run-session");
        if (runner.isEmpty())
            QSKIP("dbus-run-session is not installed");
        QProcess child;
        // The runner starts a bus for the child alone, so the result does not depend on the
        // session this test runs in.
        child.start(runner, {"--", QCoreApplication::applicationFilePath(), "--open-box", folder.support()});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        // Either outcome is accepted: a key file as the fallback, or a keyring that answered on
        // that bus and made the child print its line.
        QVERIFY(QFile::exists(folder.support() + "/bus.key") || child.readAllStandardOutput().contains("keyring"));
    }
};

// Child mode: opens the box through the desktop keyring on the bus it was started with.
static int openBoxOnBus(const QString& folder)
{
    // Uses bus.key, not the secret.key of the parent's first half, so the parent can tell that the
    // file came from the child. Exit code 1 means that the box did not open or took over five
    // seconds, 2 that a value did not survive the round trip.
    QtKeychainVault vault(QStringLiteral("VelorinTest"), QStringLiteral("probe"), std::chrono::milliseconds(1500));
    SecretBox box;
    QElapsedTimer clock;
    clock.start();
    test::runTask(box.open(folder + "/bus.key", &vault), 10000);
    if (!box.isOpen() || clock.elapsed() > 5000)
        return 1;
    if (box.keySource() == SecretBox::KeySource::keyring)
        printf("keyring\n");
    return box.unprotect(box.protect("x")) == "x" ? 0 : 2;
}

// With --open-box and a folder the process acts as the child on the private bus; otherwise it runs
// the tests.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--open-box") == 0)
        return openBoxOnBus(QString::fromLocal8Bit(argv[2]));
    TestSecretBox tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_secret_box.moc"
