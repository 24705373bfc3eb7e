// The desktop's media controls over the program's own players: playerctl (and a controller's own
// connection) on this test's session bus, the player service and media session that start-up
// composes, real libmpv without sound.

#include "app/media_session/mpris_service.h"
#include "app/startup/init_players.h"
#include "app_startup/startup_fixture.h"
#include "database/schema.h"
#include "pages/player_bar/playback_options.h"
#include "pages/player_bar/player_bar_state.h"
#include "pages/program/program_composition.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "support/queue_songs.h"
#include "support/run_task.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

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

// A desktop controller on a bus connection of its own: it reads and sets the player's
// properties, calls its methods without waiting for their answers, and hears what changes.
class DesktopController : public QObject {
    Q_OBJECT
public:
    DesktopController() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("controller")))
    {
        m_bus.connect(QString::fromLatin1(MprisService::kServiceName), QString::fromLatin1(MprisService::kObjectPath),
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                      SLOT(onChanged(QString, QVariantMap, QStringList)));
    }
    ~DesktopController() override { QDBusConnection::disconnectFromBus(QStringLiteral("controller")); }

    QVariant get(const QString& property)
    {
        QDBusMessage call = properties(QStringLiteral("Get"));
        call << kPlayer << property;
        const QDBusMessage reply = answer(call);
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
    }
    void set(const QString& property, const QVariant& value)
    {
        QDBusMessage call = properties(QStringLiteral("Set"));
        call << kPlayer << property << QVariant::fromValue(QDBusVariant(value));
        answer(call);
    }
    // Sent at once; the player answers in its own time.
    void send(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                           QString::fromLatin1(MprisService::kObjectPath), kPlayer, method);
        call.setArguments(arguments);
        m_pending << m_bus.asyncCall(call, 20000);
    }
    // The last value of `property` the player said it changed to.
    QVariant lastChange(const QString& property) const
    {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            if (it->contains(property))
                return it->value(property);
        return {};
    }
    QList<QVariantMap> changes;

public slots:
    void onChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kPlayer)
            changes << changed;
    }

private:
    static inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
    QDBusMessage properties(const QString& method) const
    {
        return QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                              QString::fromLatin1(MprisService::kObjectPath),
                                              QStringLiteral("org.freedesktop.DBus.Properties"), method);
    }
    QDBusMessage answer(const QDBusMessage& call)
    {
        QDBusPendingCall pending = m_bus.asyncCall(call, 20000);
        waitUntil([&] { return pending.isFinished(); }, 25000);
        return pending.reply();
    }

    QDBusConnection m_bus;
    QList<QDBusPendingCall> m_pending;
};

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
    // The first song playing from its start, where the cases below begin.
    void startOver()
    {
        if (title() != QLatin1String("Song 0"))
            runTask(controller().playAt(0));
        PlayerBackend* player = PlayerService::instance().activePlayer();
        runTask(player->seek(std::chrono::milliseconds(0)));
        if (!player->isPlaying())
            runTask(player->play());
        QVERIFY(waitUntil([&] { return title() == QLatin1String("Song 0") && status() == QLatin1String("Playing") && position() < 5; }, 20000));
    }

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

    // The desktop reads the rate the program's speed control set, and the range that control
    // allows, and is told when it changes.
    void theDesktopReadsTheRateTheSpeedControlSet_data()
    {
        QTest::addColumn<double>("chosen");
        QTest::addColumn<double>("rate");
        QTest::newRow("a preset") << 1.5 << 1.5;
        QTest::newRow("the slider's left end") << 0.0 << 0.1;
        QTest::newRow("the slider's right end") << 2.0 << 2.0;
    }
    void theDesktopReadsTheRateTheSpeedControlSet()
    {
        QFETCH(double, chosen);
        QFETCH(double, rate);
        DesktopController desktop;
        const double minimum = desktop.get(QStringLiteral("MinimumRate")).toDouble();
        const double maximum = desktop.get(QStringLiteral("MaximumRate")).toDouble();
        QCOMPARE(minimum, 0.1);
        QCOMPARE(maximum, 2.0);
        PlaybackOptions options(PlayerService::instance());
        options.applyRate(chosen);
        QVERIFY2(waitUntil([&] { return qFuzzyCompare(desktop.lastChange(QStringLiteral("Rate")).toDouble(), rate); }, 10000),
                 qPrintable(desktop.lastChange(QStringLiteral("Rate")).toString()));
        const double read = desktop.get(QStringLiteral("Rate")).toDouble();
        QVERIFY(qFuzzyCompare(read, rate));
        QVERIFY(read >= minimum && read <= maximum);
        PlaybackOptions(PlayerService::instance()).applyRate(1.0);
        QVERIFY(waitUntil([&] { return qFuzzyCompare(desktop.get(QStringLiteral("Rate")).toDouble(), 1.0); }, 10000));
    }

    // A rate the desktop sets within the range is the player's, as the speed dialog then shows
    // it; one outside is refused and the rate stays.
    void theDesktopSetsARateWithinTheRange_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("rate");
        QTest::newRow("within") << 1.25 << 1.25;
        QTest::newRow("the slowest") << 0.1 << 0.1;
        QTest::newRow("too fast") << 2.5 << 1.0;
        QTest::newRow("too slow") << 0.05 << 1.0;
        QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
    }
    void theDesktopSetsARateWithinTheRange()
    {
        QFETCH(double, asked);
        QFETCH(double, rate);
        DesktopController desktop;
        desktop.set(QStringLiteral("Rate"), asked);
        if (rate != 1.0)
            QVERIFY(waitUntil([&] { return qFuzzyCompare(desktop.lastChange(QStringLiteral("Rate")).toDouble(), rate); }, 10000));
        QVERIFY2(qFuzzyCompare(desktop.get(QStringLiteral("Rate")).toDouble(), rate),
                 qPrintable(desktop.get(QStringLiteral("Rate")).toString()));
        QVERIFY(qFuzzyCompare(PlaybackOptions(PlayerService::instance()).rate(), rate));
        QCOMPARE(status(), QStringLiteral("Playing"));
        desktop.set(QStringLiteral("Rate"), 1.0);
        QVERIFY(waitUntil([&] { return qFuzzyCompare(desktop.get(QStringLiteral("Rate")).toDouble(), 1.0); }, 10000));
    }

    // Next, and at once a seek, as `playerctl next; playerctl position 12` sends them: the
    // seek comes while the song left fades out and names the track the desktop still shows.
    // The next song takes it, as soon as it is open, and plays on from there.
    void aSeekRightAfterNextLandsInTheNextSong()
    {
        startOver();
        DesktopController desktop;
        const QVariantMap shown = qdbus_cast<QVariantMap>(desktop.get(QStringLiteral("Metadata")));
        const QDBusObjectPath track = qdbus_cast<QDBusObjectPath>(shown.value(QStringLiteral("mpris:trackid")));
        QVERIFY(!track.path().isEmpty());
        desktop.send(QStringLiteral("Next"));
        desktop.send(QStringLiteral("SetPosition"), {QVariant::fromValue(track), QVariant::fromValue(qlonglong(12'000'000))});

        // the first place the new song is seen playing at: 12 s on, not its start
        double first = 0;
        QVERIFY(waitUntil([&] {
            if (title() != QLatin1String("Song 1"))
                return false;
            first = position();
            return first > 0.5;
        }, 20000));
        QVERIFY2(first >= 12 && first < 20, qPrintable(QStringLiteral("Song 1 was first seen at %1 s").arg(first)));
        QCOMPARE(title(), QStringLiteral("Song 1"));
        QCOMPARE(status(), QStringLiteral("Playing"));
        QVERIFY(m_bar->positionMs() >= 12000);

        startOver();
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
