#include "layout_runner.h"

#include "walk_library.h"

#include "support/run_task.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace velorin::test {

namespace {

// Runs this binary again as `kInProgramArgument layout`, forwarding its output; false when it
// fails or outlives `timeoutMs`.
bool runInProgram(const QString& layout, int timeoutMs, QString* error)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments{kInProgramArgument, layout};
    arguments << qEnvironmentVariable("VELORIN_WALK_ARGS").split(u';', Qt::SkipEmptyParts);
    program.start(QCoreApplication::applicationFilePath(), arguments);
    if (!program.waitForStarted(10000)) {
        *error = program.errorString();
        return false;
    }
    // the server's process belongs to this one: its loop keeps turning meanwhile
    if (!waitUntil([&] { return program.state() == QProcess::NotRunning; }, timeoutMs)) {
        program.kill();
        program.waitForFinished(5000);
        *error = layout + QStringLiteral(" did not end in time");
        return false;
    }
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        *error = layout + QStringLiteral(" failed (exit code %1)").arg(program.exitCode());
        return false;
    }
    return true;
}

// Starts the server, writes the profile, and runs the test of each layout in its own process.
class LayoutRunner : public QObject {
    Q_OBJECT

public:
    explicit LayoutRunner(QStringList layouts) : m_layouts(std::move(layouts)) {}

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        const QString kept = qEnvironmentVariable("VELORIN_WALK_PROFILE");
        if (!kept.isEmpty())
            QDir(kept).removeRecursively();
        QString error;
        QVERIFY2(prepareWalkProfile(m_server, kept.isEmpty() ? m_home.path() : kept, &error), qPrintable(error));
    }

    void desktopLayout() { runIn(QStringLiteral("desktop")); }
    void tvLayout() { runIn(QStringLiteral("tv")); }

private:
    void runIn(const QString& layout)
    {
        if (!m_layouts.contains(layout))
            QSKIP("this test has no run in that layout");
        QString error;
        QVERIFY2(runInProgram(layout, 600000, &error), qPrintable(error));
    }

    QStringList m_layouts;
    QTemporaryDir m_home;
    SupysonicServer m_server;
};

} // namespace

int runLayouts(int argc, char** argv, const std::function<std::unique_ptr<QObject>(bool tv)>& makeLayoutTest,
               const QStringList& layouts)
{
    // The program's own names, so both processes share one profile layout.
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == kInProgramArgument) {
        qputenv("LANG", "en_US.UTF-8");
        QApplication app(argc, argv);
        const std::unique_ptr<QObject> test = makeLayoutTest(QString::fromLocal8Bit(argv[2]) == QLatin1String("tv"));
        // the program name, and what follows the layout (a test function or row to run)
        QList<char*> arguments{argv[0]};
        for (int i = 3; i < argc; ++i)
            arguments << argv[i];
        return QTest::qExec(test.get(), int(arguments.size()), arguments.data());
    }
    QGuiApplication app(argc, argv);
    LayoutRunner runner(layouts);
    return QTest::qExec(&runner, argc, argv);
}

} // namespace velorin::test

#include "layout_runner.moc"
