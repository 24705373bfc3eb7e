// The desktop's media controls over the program's own players: playerctl on this test's session
// bus, the player service and media session that start-up composes, real libmpv without sound.

#include "app/startup/init_players.h"
#include "app_startup/startup_fixture.h"
#include "database/schema.h"
#include "pages/player_bar/player_bar_state.h"
#include "pages/program/program_composition.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "support/queue_songs.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <clocale>
#include <cmath>

using namespace velorin;
using namespace velorin::test;

namespace {

// Opens each song's own file.
class SongFiles : public AudioProxyControl {
public:
    explicit SongFiles(QHash<QString, QString> files) : m_files(std::move(files)) {}
    bool isRunning() const override { return true; }
    QCoro::Task<> restart() override { co_return; }
    MediaItem mediaForItem(const QueueItem& item) override
    {
        return {QUrl::fromLocalFile(m_files.value(item.itemId)).toString(), {}, {}};
    }

private:
    QHash<QString, QString> m_files;
};

QString playerctl(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("velorin")} + args);
    // Our side answers on this thread's event loop: it turns while playerctl waits.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 30000))
        process.kill();
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

double position() { return playerctl({QStringLiteral("position")}).toDouble(); }
QString status() { return playerctl({QStringLiteral("status")}); }
QString title() { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}); }

} // namespace

class TestMprisOverLibmpv : public QObject {
    Q_OBJECT

    std::unique_ptr<StartupFixture> m_fixture;
    std::unique_ptr<PlayerBarState> m_bar;
    QList<SongRow> m_rows;

    PlayQueueController& controller() { return *qobject_cast<PlayQueueController*>(PlayerService::instance().queueController()); }
    bool near(double value, double target, double within = 0.6) { return std::abs(value - target) <= within; }

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
            QSKIP("playerctl is not installed (tools/setup-deps)");
        m_fixture = std::make_unique<StartupFixture>();
        setAppDatabase(runTask(openDatabase()));
        // songs of 28 s, 32 s and 3 s, each with its own file
        QHash<QString, QString> files;
        for (const auto& [id, seconds] : {std::pair("0", 28), std::pair("1", 32), std::pair("2", 3)}) {
            const QString file = QDir(m_fixture->folder.root()).filePath(QStringLiteral("%1.mp3").arg(id));
            QVERIFY(writeTone(file, seconds));
            files.insert(QString::fromLatin1(id), file);
            m_rows << songRow(QString::fromLatin1(id), seconds);
        }
        storeSongs(m_rows);

        composeProgram();
        InitPlayersOptions& options = initPlayersOptions();
        options.local.engine.extra = {{"ao", "null"}};
        options.makeProxy = [files] { return std::make_unique<SongFiles>(files); };
        options.makeDlnaPlayer = nullptr;   // its discovery would leave the loopback
        runTask(initPlayers());
        QVERIFY(PlayerService::instance().ready());
        m_bar = std::make_unique<PlayerBarState>(PlayerService::instance(), appEventBus());

        runTask(controller().playPlayQueue(pageQueue(itemsOf(m_rows), 0)));
        QVERIFY(waitUntil([] { return status() == QLatin1String("Playing") && position() > 1.0; }, 30000));
    }

    void cleanupTestCase()
    {
        if (PlayerService::instance().ready())
            runTask(PlayerService::instance().activePlayer()->pause());
        m_bar.reset();
        m_fixture.reset();
    }

    // Next while paused, a seek, then play: the song starts where the seek put it, and meanwhile
    // the bar and the desktop show the new song's own length.
    void aSeekWhilePausedAfterNextHolds()
    {
        playerctl({QStringLiteral("pause")});
        QVERIFY(waitUntil([] { return status() == QLatin1String("Paused"); }, 20000));
        playerctl({QStringLiteral("next")});
        QVERIFY(waitUntil([] { return title() == QLatin1String("Song 1"); }, 20000));
        QVERIFY2(waitUntil([&] { return near(m_bar->durationMs() / 1000, 32); }, 10000), qPrintable(m_bar->durationText()));
        QVERIFY2(near(position(), 0), qPrintable(m_bar->positionText()));
        QVERIFY(near(playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}).toDouble() / 1e6, 32));

        playerctl({QStringLiteral("position"), QStringLiteral("15")});
        QVERIFY(waitUntil([&] { return near(position(), 15); }, 20000));
        QVERIFY(waitUntil([&] { return near(m_bar->positionMs() / 1000, 15); }, 10000));
        QVERIFY(near(m_bar->durationMs() / 1000, 32));

        playerctl({QStringLiteral("play")});
        QVERIFY(waitUntil([] { return status() == QLatin1String("Playing"); }, 20000));
        QVERIFY(waitUntil([&] { return position() > 15.3; }, 20000));
        QVERIFY2(position() < 25, "it played from the start");
        QCOMPARE(title(), QStringLiteral("Song 1"));
    }

    // At the end of the queue the player stands paused at the start of the last song, and the
    // desktop is never told a place before it.
    void noPositionBeforeTheStart()
    {
        playerctl({QStringLiteral("next")});
        QVERIFY(waitUntil([] { return title() == QLatin1String("Song 2"); }, 20000));
        playerctl({QStringLiteral("play")});
        QVERIFY(waitUntil([] { return status() == QLatin1String("Playing"); }, 20000));
        QList<double> seen;
        QVERIFY(waitUntil([&] {
            seen << position();
            return status() == QLatin1String("Paused");
        }, 30000));
        for (int i = 0; i < 5; ++i) {
            seen << position();
            QTest::qWait(100);
        }
        QCOMPARE(title(), QStringLiteral("Song 2"));
        for (const double at : std::as_const(seen))
            QVERIFY2(at >= 0, qPrintable(QString::number(at)));
        QVERIFY(near(seen.last(), 0));
        QVERIFY(m_bar->positionMs() >= 0);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");   // libmpv reads numbers in the C locale
    TestMprisOverLibmpv test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris_over_libmpv.moc"
