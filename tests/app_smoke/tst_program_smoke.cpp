// The real executable on a real X display: it opens a window called "Velorin" that draws
// something, and SIGTERM ends it cleanly with the queue still saved. Where OpenGL is drawn by
// the processor (Mesa's llvmpipe on Xvfb), the window draws with the software renderer without
// keeping the OpenGL driver in the process; a renderer the user chose holds.
#include "support/profile_writer.h"
#include "support/queue_exit_child.h"
#include "support/xvfb_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, int* exitCode = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Every thread's stack of a program that should have ended, for the failure message; empty
// where gdb is not installed.
QString stacksOf(qint64 pid)
{
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return {};
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                        QStringLiteral("thread apply all bt 30")});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(process.readAll());
}

// Enough different colours in a coarse grid: the window drew its content, not one flat fill.
int coloursIn(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Whether the process maps the OpenGL driver (Mesa's loader or drivers, LLVM).
bool mapsOpenGlDriver(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libLLVM") || text.contains("_dri.so") || text.contains("libgallium");
}

} // namespace

class TestProgramSmoke : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        test::usePerUserFolders(m_home.path());

        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 deadPort = probe.serverPort();
        probe.close();
        // What a user has after a first session: one server (here on a loopback port nobody
        // answers), five of its songs, and a queue saved on song 2 at 95 s.
        test::writeProfileWithSavedQueue(QStringLiteral("http://127.0.0.1:%1").arg(deadPort), QStringLiteral("smoke-pass"));

        const QString failure = m_x.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void windowShowsAndSigtermSavesTheQueue()
    {
        const QProcessEnvironment env = m_x.programEnvironment();

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProgram(QDir(qEnvironmentVariable("VELORIN_BUILD_DIR")).filePath(QStringLiteral("src/velorin")));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start();
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(5000);
            }
        });

        QString window;
        QElapsedTimer clock;
        clock.start();
        while (window.isEmpty() && clock.elapsed() < 60000 && program.state() == QProcess::Running) {
            window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"), QStringLiteral("^Velorin$")}, env)
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                program.waitForFinished(250);
        }
        QVERIFY2(!window.isEmpty(), "no visible window titled \"Velorin\"");

        // The first frames may still be the bare background: look until the content shows.
        const QString shot = m_home.filePath(QStringLiteral("display.png"));
        int colours = 0;
        for (int attempt = 0; attempt < 40 && colours < 8; ++attempt) {
            program.waitForFinished(250);
            int code = -1;
            run(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                           QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                                           QStringLiteral("1280x800"), QStringLiteral("-i"), m_x.display(),
                                           QStringLiteral("-frames:v"), QStringLiteral("1"), shot}, env, &code);
            QCOMPARE(code, 0);
            colours = coloursIn(QImage(shot));
        }
        QVERIFY2(colours >= 8, qPrintable(QStringLiteral("the display shows %1 colours").arg(colours)));

        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(20000)) {
            const QString stacks = stacksOf(program.processId());
            QFAIL(qPrintable(QStringLiteral("still running 20 s after SIGTERM; its threads:\n") + stacks));
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The song and position the program started with are still saved: a server that
        // could not be reached moved nothing.
        const test::RestoredQueue restored = test::restoreSavedQueue();
        QVERIFY(restored.restored);
        QCOMPARE(restored.current, QStringLiteral("2"));
        QCOMPARE(restored.positionMs, 95000);
    }

    void theRendererIsChosenWithoutKeepingTheDriver_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("driverLoaded");
        QTest::addColumn<bool>("softwareChosen");
        QTest::newRow("llvmpipe: software") << QString() << QString() << false << true;
        QTest::newRow("the user's OpenGL") << QStringLiteral("QSG_RHI_BACKEND") << QStringLiteral("opengl") << true << false;
        QTest::newRow("the user's software") << QStringLiteral("QT_QUICK_BACKEND") << QStringLiteral("software") << false
                                             << false;
    }

    void theRendererIsChosenWithoutKeepingTheDriver()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, driverLoaded);
        QFETCH(bool, softwareChosen);
        QProcessEnvironment env = m_x.programEnvironment();
        env.remove(QStringLiteral("QSG_RHI_BACKEND"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        if (!variable.isEmpty())
            env.insert(variable, value);
        env.insert(QStringLiteral("VELORIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELORIN_LOG_STDERR"), QStringLiteral("1"));

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProgram(QDir(qEnvironmentVariable("VELORIN_BUILD_DIR")).filePath(QStringLiteral("src/velorin")));
        program.start();
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&] {
            ::kill(pid_t(program.processId()), SIGTERM);
            if (!program.waitForFinished(20000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        });
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("first_frame\n") && clock.elapsed() < 60000 && program.state() == QProcess::Running) {
            program.waitForReadyRead(250);
            out += program.readAllStandardOutput();
        }
        QVERIFY2(out.contains("first_frame\n"), "the window drew no frame");
        QCOMPARE(mapsOpenGlDriver(program.processId()), driverLoaded);
        const QByteArray log = program.readAllStandardError();
        QCOMPARE(log.contains("the window uses the software renderer"), softwareChosen);
    }

private:
    QTemporaryDir m_home;
    test::XvfbDisplay m_x;
};

int main(int argc, char** argv)
{
    // The program's own names, so this process and the program share one profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QGuiApplication app(argc, argv);
    TestProgramSmoke test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_program_smoke.moc"
