// Two starts of the program on one profile: the second hands over to the first (which shows its
// window) and ends; a profile whose program crashed starts again; a socket another user made
// where the first would listen is never handed the start.

#include "app/qml/qml_module_import.h"
#include "app/single_instance/single_instance.h"
#include "app/startup/app_main.h"
#include "pages/program/program_composition.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Runs one executable in several roles and judges the child processes by what they print. Without
// a mode word, main runs the tests, which start this same executable again: Program runs the whole
// application under a temporary root, while AsUser runs a claiming or a squatting child under
// another uid. ProgramForEveryone first places the executable and its libraries where those uids
// can read them. The children's standard output gathers in `out` as Qt delivers it, so a test has
// to wait with Qt's event handling running. Each child flushes its lines, because the test acts on
// them while the child still runs.
VELORIN_IMPORT_QML_MODULE()

using namespace velorin;
using namespace velorin::test;

namespace {

// The mode words main compares with argv[1]. --claim and --squat need one value after them,
// --as-program takes none; any other command line runs the tests.
const QString kProgramArgument = QStringLiteral("--as-program");
const QString kClaimArgument = QStringLiteral("--claim");
const QString kSquatArgument = QStringLiteral("--squat");
// Two users of one machine: the one whose profile it is, and another.
constexpr uid_t kUser = 4242;
// Only the numbers are used, by setpriv and chown, so neither user needs an account. Neither is 0,
// since root would pass the folder modes the tests rely on.
constexpr uid_t kOther = 4343;

// The program's start, as its executable runs, with the per-user folders of `root`.
class Program {
public:
    explicit Program(const QString& root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, data, config and cache all lie under `root`, so two Programs given the same root
        // share one profile.
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing here creates this path, so the child cannot reach the session bus of the desktop
        // the tests run on.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
        env.insert(QStringLiteral("VELORIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // `out` is declared before m_process and so destroyed after it; keep that order, as this
        // handler writes to `out` for as long as the process object lives.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { out += m_process.readAllStandardOutput(); });
        m_process.start(QCoreApplication::applicationFilePath(), {kProgramArgument});
    }
    // Asks with SIGTERM and kills only after 15 seconds. A child that has already ended, as in the
    // crash test, is left alone.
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
    // Also true while the process is still starting, so a wait on !running() does not end right
    // after the constructor; a start that fails makes it false.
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
    // Before the program has made this folder the list is empty and so is the text, which lets a
    // caller simply ask again.
    const QDir logs(root + QStringLiteral("/data/Velorin/Velorin/vl_caches/logs"));
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// This test program and the libraries of its build that it loads, linked (or copied) into a
// folder every user can read: the other users it runs as could not enter a build folder under a
// home of mode 0700 (root's on Debian), and would fail to start, not to squat.
class ProgramForEveryone {
public:
    ProgramForEveryone()
    {
        // QTemporaryDir makes its folder for the owner alone; this opens it to 0755, so that other
        // users can enter and read but not write.
        QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                   | QFileDevice::ExeOther);
        const QString program = QCoreApplication::applicationFilePath();
        // Two levels up from the program: /b/tests/x gives /b/. The closing slash keeps a
        // neighbour such as /b2 from matching the prefix.
        const QString build = QFileInfo(QFileInfo(program).path()).path() + QLatin1Char('/');
        QStringList files{program};
        // Lists what is mapped into this very process, so it names the libraries the loader really
        // found, without asking the build system.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray& line : maps.readAll().split('\n')) {
                // A mapped file's path is the last field of its line and begins at the first " /".
                // Anonymous memory and entries such as [heap] have none, give -1 and become an
                // empty path.
                const qsizetype at = line.indexOf(" /");
                const QString path = at < 0 ? QString() : QString::fromLocal8Bit(line.mid(at + 1));
                // A library has a line for each of its mapped segments, so duplicates are dropped.
                // Names that go on after .so, such as libc.so.6, do not match.
                if (path.startsWith(build) && path.endsWith(QLatin1String(".so")) && !files.contains(path))
                    files << path;
            }
        for (const QString& file : files) {
            const QString copy = m_folder.filePath(QFileInfo(file).fileName());
            // A hard link costs no space but cannot cross file systems; the copy covers that case.
            const bool placed = ::link(QFile::encodeName(file).constData(), QFile::encodeName(copy).constData()) == 0
                || QFile::copy(file, copy);
            // One failure keeps m_ready false for good. After a hard link the mode also applies to
            // the build's own file, as both names are one inode.
            m_ready = m_ready && placed && ::chmod(QFile::encodeName(copy).constData(), 0755) == 0;
        }
        m_program = m_folder.filePath(QFileInfo(program).fileName());
    }
    bool ready() const { return m_ready && m_folder.isValid(); }
    QString program() const { return m_program; }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_program;
    bool m_ready = true;
};

// This test program again, as `uid`, in mode `args`, with the per-user folders given.
class AsUser {
public:
    AsUser(const ProgramForEveryone& program, uid_t uid, const QStringList& args, const QString& home, const QString& tmp,
           const QString& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The libraries lie flat beside the program in this folder, so the loader finds them here
        // and not in the build folder, which this user may be unable to enter.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), program.folder());
        env.insert(QStringLiteral("HOME"), home);
        // Qt puts a QLocalServer with a bare name under QDir::tempPath(), which follows TMPDIR;
        // this keeps such sockets inside the test's root.
        env.insert(QStringLiteral("TMPDIR"), tmp);
        // Empty means no runtime folder at all: the variable is removed, or the child would
        // inherit the one of the test's own session.
        if (runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { out += m_process.readAllStandardOutput(); });
        const QString id = QString::number(uid);
        // setpriv replaces itself with the program, so kill() reaches the program directly.
        // Clearing the groups drops root's supplementary ones, and "--" keeps setpriv from reading
        // the mode word as its own option.
        m_process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                                                QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                                                program.program()} + args);
    }
    // A child that claimed the profile or squats stays in its event loop, so it is killed without
    // asking first.
    ~AsUser()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Waits until the text appears anywhere in the output so far, or the child ends. The extra
    // processEvents() takes in output that arrives together with the end.
    bool says(const QByteArray& line, int timeoutMs = 30000)
    {
        waitUntil([&] { return out.contains(line) || m_process.state() == QProcess::NotRunning; }, timeoutMs);
        processEvents();
        return out.contains(line);
    }
    bool ended(int timeoutMs = 30000)
    {
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        processEvents();
        return m_process.state() == QProcess::NotRunning;
    }
    QByteArray out;

private:
    QProcess m_process;
};

// Modes are set with chmod because mkpath's are cut by the umask. False as soon as one step fails,
// for instance chown without root.
bool own(const QString& path, uid_t uid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), uid, uid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Where the socket of a profile used to be: a bare name, which lands in the shared temporary folder.
QString sharedTemporaryName(const QString& profile)
{
    // "velorin-" and the first 24 hex digits of the SHA-256 of the canonical path. canonicalPath()
    // is empty for a missing folder, so the profile has to exist before this is called.
    return QStringLiteral("velorin-")
        + QString::fromLatin1(QCryptographicHash::hash(QDir(profile).canonicalPath().toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// The modes this program runs in as one of the two users.
int claimProfile(const QString& profile)
{
    SingleInstance instance(profile);
    // Connected before claim(), so that no activation can arrive unheard.
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::puts("activated");
        // Standard output is a pipe here and so fully buffered; unflushed, the line would stay in
        // this process while the test waits for it.
        std::fflush(stdout);
    });
    const SingleInstance::Claim claim = instance.claim();
    std::printf("claim=%s\n", claim == SingleInstance::Claim::ours ? "ours"
                              : claim == SingleInstance::Claim::handedOver ? "handedOver" : "unanswered");
    std::fflush(stdout);
    // Only the owner of the profile stays, to be reached by later starts; with the other two
    // answers the process ends at once with 0.
    return claim == SingleInstance::Claim::ours ? QCoreApplication::exec() : 0;
}

// Another user's listener at `path`, open to everyone, that tells when a start reaches it.
int squat(const QString& path)
{
    // A bare name is left to QLocalServer to place. For a path the folder is made first and opened
    // to all, so that its mode does not stop the other user from reaching the socket.
    if (path.contains(QLatin1Char('/'))) {
        QDir().mkpath(QFileInfo(path).path());
        ::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0777);
    }
    QLocalServer server;
    // Lets other users connect, so a start that stays away does so by its own choice and not
    // because the socket's mode refused it.
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(path)) {
        std::printf("cannot squat: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // One signal may stand for several waiting connections, hence the loop. Connecting alone
    // prints nothing; "stolen" needs the activation text to arrive.
    QObject::connect(&server, &QLocalServer::newConnection, [&server] {
        while (QLocalSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                if (socket->readAll().contains("activate")) {
                    std::puts("stolen");
                    std::fflush(stdout);
                }
            });
    });
    // Said only once the socket listens; the test waits for it before it starts the user's
    // program, so the squatter is there first.
    std::puts("squatting");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartHandsOverToTheFirst()
    {
        // Declared before the Programs, so the folder is removed only after their destructors have
        // ended them.
        QTemporaryDir root;
        Program first(root.path());
        // Ends early when the program dies; the check after it then fails and shows the output
        // gathered so far.
        QTRY_VERIFY_WITH_TIMEOUT(first.out.contains("first_frame") || !first.running(), 60000);
        QVERIFY2(first.out.contains("first_frame"), first.out.constData());

        Program second(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(!second.running(), 30000);
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY2(!second.out.contains("first_frame"), "the second start opened a window of its own");
        QVERIFY2(second.out.contains("brought to the front"), second.out.constData());
        QVERIFY(first.running());
        // Looks again for up to 10 seconds, as the line may reach the log file after the second
        // start has ended.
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
            // SIGKILL cannot be caught, so none of the program's own clean-up runs.
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished(10000));
        }
        // Proves that a lock was really left behind; without it the next start would have nothing
        // to take over.
        QVERIFY(QFile::exists(root.path() + QStringLiteral("/data/Velorin/Velorin/instance.lock")));
        Program next(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(next.out.contains("first_frame") || !next.running(), 60000);
        QVERIFY2(next.out.contains("first_frame"), next.out.constData());
    }

    // Another user of the machine listens where this user's socket would be, or plants one in
    // this user's folder after the start. A later start of this user's hands over to its own
    // program or, where only the planted socket answers, to nobody.
    void aSocketOfAnotherUserIsNeverHandedTheStart_data()
    {
        // `squatted` picks where the other user listens, `runtimeFolder` whether XDG_RUNTIME_DIR
        // is set, and `handedOver` whether the second start should reach the first or get no
        // answer.
        QTest::addColumn<QString>("squatted");
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("the shared temporary folder") << "shared" << true << true;
        QTest::newRow("no runtime folder, the temporary fallback taken") << "fallback" << false << true;
        QTest::newRow("a runtime folder others can write") << "open" << true << true;
        QTest::newRow("planted in the runtime folder, another user's file") << "planted" << true << false;
        QTest::newRow("planted in the runtime folder, the file made ours") << "disguised" << true << false;
    }
    void aSocketOfAnotherUserIsNeverHandedTheStart()
    {
        QFETCH(QString, squatted);
        QFETCH(bool, runtimeFolder);
        QFETCH(bool, handedOver);
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs root and setpriv to run as two users");
        const ProgramForEveryone program;
        QVERIFY2(program.ready(), "this program could not be placed where every user can start it");
        QTemporaryDir root;
        // Mode 0711: both users can pass through to a path they know, but only root can list the
        // folder.
        QVERIFY(QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString home = root.filePath(QStringLiteral("home"));
        const QString profile = home + QStringLiteral("/profile");
        const QString runtime = root.filePath(QStringLiteral("run-user"));
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        const QString open = root.filePath(QStringLiteral("open-run"));
        QVERIFY(own(home, kUser, 0700) && own(profile, kUser, 0700) && own(runtime, kUser, 0700));
        // Sticky and writable by all, like /tmp: either user can create entries, but neither can
        // rename or remove the other's.
        QVERIFY(own(tmp, 0, 01777) && own(open, 0, 01777));
        const QString usedRuntime = squatted == "open" ? open : runtimeFolder ? runtime : QString();
        const QString name = sharedTemporaryName(profile);

        std::unique_ptr<AsUser> squatter;
        // For "fallback" the path is <tmp>/velorin-4242/<name>. The planted sockets start out
        // under tmp, since the other user cannot enter the 0700 runtime folder.
        const QString squatPath = squatted == "shared" ? name
            : squatted == "fallback" ? tmp + QStringLiteral("/velorin-%1/").arg(kUser) + name
            : squatted == "open"     ? open + QLatin1Char('/') + name
                                     : tmp + QStringLiteral("/planted/") + name;
        squatter = std::make_unique<AsUser>(program, kOther, QStringList{kSquatArgument, squatPath}, tmp, tmp, QString());
        QVERIFY2(squatter->says("squatting"), squatter->out.constData());

        AsUser first(program, kUser, {kClaimArgument, profile}, home, tmp, usedRuntime);
        QVERIFY2(first.says("claim=ours"), first.out.constData());
        if (squatted == "planted" || squatted == "disguised") {
            // Only root can put another user's socket there, over the running program's.
            const QString ours = runtime + QLatin1Char('/') + name;
            QVERIFY(QFile::exists(ours));
            // Replaces the first program's socket file in one step. A listener belongs to the
            // socket and not to its path, so the squatter now answers under the user's name.
            QVERIFY(::rename(QFile::encodeName(tmp + QStringLiteral("/planted/") + name).constData(), QFile::encodeName(ours).constData()) == 0);
            // Now the file's owner is the right user while the listening process still runs as the
            // other one, so a look at the file alone cannot tell them apart.
            if (squatted == "disguised")
                QVERIFY(::chown(QFile::encodeName(ours).constData(), kUser, kUser) == 0);
        }

        AsUser second(program, kUser, {kClaimArgument, profile}, home, tmp, usedRuntime);
        // A second start that took the profile for itself would stay in its event loop and fail
        // here.
        QVERIFY(second.ended());
        QVERIFY2(second.out.contains(handedOver ? "claim=handedOver" : "claim=unanswered"), second.out.constData());
        if (handedOver)
            QVERIFY2(first.says("activated"), first.out.constData());
        // Takes in what the squatter may have printed by now, before its output is searched.
        processEvents();
        QVERIFY2(!squatter->out.contains("stolen"), "another user's socket was handed the start");
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && (QString::fromLocal8Bit(argv[1]) == kClaimArgument || QString::fromLocal8Bit(argv[1]) == kSquatArgument)) {
        QCoreApplication app(argc, argv);
        const QString value = QString::fromLocal8Bit(argv[2]);
        return QString::fromLocal8Bit(argv[1]) == kClaimArgument ? claimProfile(value) : squat(value);
    }
    // No application object is made before runMain, and the mode word is dropped: it gets an argc
    // of 1 and an argv of just the program name and the closing null.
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
