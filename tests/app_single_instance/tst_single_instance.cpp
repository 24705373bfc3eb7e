// Two starts of the program on one profile: the second hands over to the first (which shows its
// window) and ends; a profile whose program crashed starts again.

#include "app/qml/qml_module_import.h"
#include "app/single_instance/single_instance.h"
#include "app/startup/app_main.h"
#include "pages/program/program_composition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

VELORIN_IMPORT_QML_MODULE()

using namespace velorin;

namespace {

const QString kProgramArgument = QStringLiteral("--as-program");

// The program's start, as its executable runs, with the per-user folders of `root`.
class Program {
public:
    explicit Program(const QString& root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
        env.insert(QStringLiteral("VELORIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { out += m_process.readAllStandardOutput(); });
        m_process.start(QCoreApplication::applicationFilePath(), {kProgramArgument});
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(15000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_process; }
    QByteArray out;

private:
    QProcess m_process;
};

// Every log line the program under `root` wrote (its support folder is <data>/<organisation>/<name>).
QString logOf(const QString& root)
{
    QString text;
    const QDir logs(root + QStringLiteral("/data/Velorin/Velorin/vl_caches/logs"));
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartHandsOverToTheFirst()
    {
        QTemporaryDir root;
        Program first(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(first.out.contains("first_frame") || !first.running(), 60000);
        QVERIFY2(first.out.contains("first_frame"), first.out.constData());

        Program second(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(!second.running(), 30000);
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(!second.out.contains("first_frame"), "the second start opened a window of its own");
        QVERIFY2(second.out.contains("brought to the front"), second.out.constData());
        QVERIFY(first.running());
        QTRY_VERIFY_WITH_TIMEOUT(logOf(root.path()).contains(QStringLiteral("另一次启动交出了窗口")), 10000);
    }

    // A crash leaves the lock and the socket behind; the next start is the profile's program.
    void aCrashedProgramsLockIsTakenOver()
    {
        QTemporaryDir root;
        {
            Program crashed(root.path());
            QTRY_VERIFY_WITH_TIMEOUT(crashed.out.contains("first_frame") || !crashed.running(), 60000);
            QVERIFY2(crashed.out.contains("first_frame"), crashed.out.constData());
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(10000));
        }
        QVERIFY(QFile::exists(root.path() + QStringLiteral("/data/Velorin/Velorin/instance.lock")));
        Program next(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(next.out.contains("first_frame") || !next.running(), 60000);
        QVERIFY2(next.out.contains("first_frame"), next.out.constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && QString::fromLocal8Bit(argv[1]) == kProgramArgument) {
        char* programArgv[] = {argv[0], nullptr};
        int programArgc = 1;
        composeProgram();
        return runMain(programArgc, programArgv);
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
