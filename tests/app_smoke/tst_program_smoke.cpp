// The real executable on a real X display: it opens a window called "Velorin" that draws
// something, and SIGTERM ends it cleanly with the queue still saved.
#include "app/window/app_exit.h"
#include "database/schema.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/config/server_credentials.h"
#include "settings/global_settings.h"
#include "settings/settings_store.h"
#include "settings/preference_store.h"
#include "settings/secret_box.h"
#include "support/fake_player_backend.h"
#include "support/queue_songs.h"
#include "support/run_task.h"
#include "support/xvfb_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace velorin;
using namespace std::chrono_literals;

namespace {

QList<SongRow> fiveSongs()
{
    QList<SongRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << test::songRow(QString::number(i));
    return rows;
}

// One Subsonic server "S1" on a loopback port nobody answers, five of its songs, and a queue
// saved on song 2 at 95 s: what a user has after a first session.
void writeProfile(quint16 deadPort)
{
    PreferenceStore::instance().open();
    test::runTask(SecretBox::instance().open());
    auto credentials = std::make_shared<ServerCredentials>();
    credentials->username = QStringLiteral("ann");
    credentials->password = QStringLiteral("smoke-pass");
    auto server = ServerConfig::create(MusicServerType::subsonic,
                                       {HostInfo{QStringLiteral("http://127.0.0.1:%1").arg(deadPort), true}}, {credentials},
                                       [] {
                                           ServerConfigOptions options;
                                           options.id = QStringLiteral("S1");
                                           return options;
                                       }());
    MusicServiceConfig::Identity identity{"smoke-device", "Velorin", "0.1.0", "smoke", "Linux", "smoke"};
    MusicServiceConfig config(identity, server->id(), {server});
    PreferenceStore::instance().setText(QStringLiteral("music_server"),
                                        QString::fromUtf8(QJsonDocument(config.toJson(JsonForm::stored)).toJson(QJsonDocument::Compact)));

    setAppDatabase(test::runTask(openDatabase()));
    const QList<SongRow> rows = fiveSongs();
    test::storeSongs(rows);
    {
        test::QueueSettings settings;
        PlayerService service;
        PlayQueueController& controller = installPlayQueueController(service);
        auto owned = std::make_unique<test::FakeBackend>(controller, settings);
        test::FakeBackend* backend = owned.get();
        service.addPlayer(PlayerType::local, std::move(owned));
        service.setReady();
        test::runTask(controller.playPlayQueue(test::pageQueue(test::itemsOf(rows), 2)));
        test::waitUntil([&] { return controller.runningAnnouncements() == 0; });
        backend->durationValue = 200s;
        backend->positionValue = 95s;
        test::runTask(saveQueueBeforeExit(service));
    }
    PreferenceStore::instance().close();
    setAppDatabase(nullptr);
}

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

// Enough different colours in a coarse grid: the window drew its content, not one flat fill.
int coloursIn(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

class TestProgramSmoke : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        for (const auto& [name, sub] : {std::pair("XDG_DATA_HOME", "data"), std::pair("XDG_CONFIG_HOME", "config"),
                                        std::pair("XDG_CACHE_HOME", "cache"), std::pair("XDG_STATE_HOME", "state")}) {
            QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
            qputenv(name, QDir(m_home.path()).filePath(QString::fromLatin1(sub)).toUtf8());
        }
        qputenv("HOME", m_home.path().toUtf8());

        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 deadPort = probe.serverPort();
        probe.close();
        writeProfile(deadPort);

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
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The song and position the program started with are still saved: a server that
        // could not be reached moved nothing.
        GlobalSettings::instance().reset();
        PreferenceStore::instance().open();
        GlobalSettings::instance().lastPlaylist = readJsonObjectSetting(QStringLiteral("last_playlist"));
        setAppDatabase(test::runTask(openDatabase()));
        const auto closeProfile = qScopeGuard([] {
            PreferenceStore::instance().close();
            setAppDatabase(nullptr);
        });
        PlayQueueController restored;
        QVERIFY(test::runTask(restored.restoreSavedQueue()));
        test::waitUntil([&] { return restored.runningAnnouncements() == 0; });
        QCOMPARE(restored.currentItem()->itemId, QStringLiteral("2"));
        QCOMPARE(restored.queue()->position, 95000);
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
