/*
 * Checks that the desktop's light or dark preference is read over D-Bus and followed as it
 * changes. Each run gets its own bus daemon with two connections: one plays the settings portal,
 * the other is given to the object under test. The fake portal answers the first read, and later
 * changes are sent as hand-made signals. Since answers and signals cross a real bus, the tests
 * wait for them with a time limit. The last test adds the window palette, which decides when the
 * portal has no preference.
 */
#include "app/theme/desktop_color_preference.h"
#include "app/theme/system_brightness.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace velorin;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A bus daemon of the test's own, with no services to start, so nothing outside answers.
class PrivateBus {
public:
    // Writes a configuration, launches the daemon and reads the address it prints. Returns false
    // if the file cannot be opened, the program does not start, or no address arrives within about
    // five seconds.
    bool start()
    {
        const QString config = m_dir.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The placeholder becomes the temporary directory, so the socket lives there and goes away
        // with it. The policy lets the test's connections own names and send to one another
        // freely.
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // Closing flushes the text to disk; the daemon reads the file as soon as it starts.
        file.close();
        // Without forking, the daemon remains the child that QProcess controls and the destructor
        // can stop. The 1 sends the address to standard output, where it is read below.
        m_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // Waits for a complete line, as the address may arrive in pieces. The short waits of 200
        // ms let the overall limit be checked between them.
        while (!m_daemon.canReadLine() && clock.elapsed() < 5000)
            m_daemon.waitForReadyRead(200);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        // Qt keeps named connections in a process-wide list until they are disconnected by name,
        // so they are released before the daemon goes away.
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        // The daemon gets three seconds to end by itself and is killed after that, so the process
        // object is not destroyed while its program still runs.
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    // Records the name for the destructor. Names must be new each time, because Qt returns the
    // existing connection when a name is already known.
    QDBusConnection connect(const QString& name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    // Declared first and so destroyed last, after the process that uses the directory.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// The portal's settings interface holding one "color-scheme" value.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // An empty value makes Read answer that the setting was not found.
    std::optional<uint> colorScheme;
    bool doubleWrapped = true;  // as the portal's "Read" answers
    // Counts calls before the arguments are looked at, so requests that end in an error are
    // included.
    int reads = 0;

public slots:
    // Exported as the D-Bus method of the same name. After sendErrorReply the caller gets the
    // error, and the returned empty value is not sent.
    QDBusVariant Read(const QString& group, const QString& key)
    {
        ++reads;
        if (group != "org.freedesktop.appearance" || key != "color-scheme" || !colorScheme) {
            sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
            return {};
        }
        // A stored 1 is answered as a variant holding a variant holding 1, or, without the double
        // wrapping, as a variant holding 1.
        const QDBusVariant inner(QVariant::fromValue(*colorScheme));
        return doubleWrapped ? QDBusVariant(QVariant::fromValue(inner)) : inner;
    }
};

// Builds the portal's change signal by hand, since the fake object declares none. The value
// travels inside one variant, unlike the doubled one in a read answer.
void emitSettingChanged(QDBusConnection& bus, const QString& group, const QString& key, uint value)
{
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    bus.send(signal);
}

} // namespace

class TestDesktopColorPreference : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakePortalSettings> m_portal;
    // QDBusConnection has no default constructor, so both start as placeholders that init
    // replaces.
    QDBusConnection m_portalSide{QString()};
    QDBusConnection m_clientSide{QString()};
    // Makes the connection names differ from run to run: the first uses portal-1 and client-1, the
    // next portal-2 and client-2.
    int m_round = 0;

    // The object is registered before the service name, so whoever sees the name appear can
    // already call the object.
    void publishPortal()
    {
        QVERIFY(m_portalSide.registerObject(portalPath, m_portal.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(m_portalSide.registerService(portalService));
    }

private slots:
    // Leaves the portal unpublished, because a test must first store its value and one row needs
    // the service to be absent.
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QVERIFY(m_bus->start());
        ++m_round;
        m_portalSide = m_bus->connect(QStringLiteral("portal-%1").arg(m_round));
        m_clientSide = m_bus->connect(QStringLiteral("client-%1").arg(m_round));
        QVERIFY(m_portalSide.isConnected());
        QVERIFY(m_clientSide.isConnected());
        m_portal = std::make_unique<FakePortalSettings>();
    }
    void cleanup()
    {
        // The local handles are given up first, then the bus closes its connections and stops. The
        // portal object goes last, once no connection can call it.
        m_portalSide = QDBusConnection(QString());
        m_clientSide = QDBusConnection(QString());
        m_bus.reset();
        m_portal.reset();
    }

    void readsThePreferenceAtStart_data()
    {
        QTest::addColumn<uint>("stored");
        QTest::addColumn<bool>("doubleWrapped");
        QTest::addColumn<int>("expected");  // -1: unknown, else a Brightness
        // The portal's numbers are 1 for dark and 2 for light. The u suffix is needed because the
        // column holds uint.
        QTest::newRow("prefers dark") << 1u << true << int(Brightness::dark);
        QTest::newRow("prefers light") << 2u << true << int(Brightness::light);
        QTest::newRow("answer wrapped once") << 1u << false << int(Brightness::dark);
    }
    void readsThePreferenceAtStart()
    {
        QFETCH(uint, stored);
        QFETCH(bool, doubleWrapped);
        QFETCH(int, expected);
        m_portal->colorScheme = stored;
        m_portal->doubleWrapped = doubleWrapped;
        publishPortal();
        DesktopColorPreference preference(m_clientSide);
        QSignalSpy changed(&preference, &DesktopColorPreference::changed);
        // The answer comes back asynchronously, so the preference is checked only after its change
        // has been signalled.
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QCOMPARE(preference.preference(), std::optional<Brightness>(Brightness(expected)));
    }

    // No preference, no such key and no portal all leave it unknown; later changes are still heard.
    void unknownUntilThePortalSays_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::addColumn<std::optional<uint>>("stored");
        // A stored 0 is a successful answer meaning no preference, unlike the next row, where the
        // read ends in an error.
        QTest::newRow("no preference") << true << std::optional<uint>(0u);
        QTest::newRow("no such setting") << true << std::optional<uint>();
        QTest::newRow("no portal") << false << std::optional<uint>();
    }
    void unknownUntilThePortalSays()
    {
        QFETCH(bool, portalRuns);
        QFETCH(std::optional<uint>, stored);
        m_portal->colorScheme = stored;
        if (portalRuns)
            publishPortal();
        DesktopColorPreference preference(m_clientSide);
        QSignalSpy changed(&preference, &DesktopColorPreference::changed);
        // Waiting until the portal has been asked makes the quiet period below meaningful. With no
        // portal there is no call to wait for.
        if (portalRuns)
            QTRY_COMPARE_WITH_TIMEOUT(m_portal->reads, 1, 5000);
        // Gives the answer time to come back, so that a wrongly reported preference would be
        // counted.
        QTest::qWait(200);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(preference.preference(), std::nullopt);

        // a portal that comes up later is heard too
        if (!portalRuns)
            publishPortal();
        // The earlier read produced nothing, yet the signal must still be heard and 1 must turn
        // the preference dark.
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "color-scheme", 1);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QCOMPARE(preference.preference(), std::optional<Brightness>(Brightness::dark));
    }

    void followsChangesOfTheSchemeOnly()
    {
        m_portal->colorScheme = 2;
        publishPortal();
        DesktopColorPreference preference(m_clientSide);
        QSignalSpy changed(&preference, &DesktopColorPreference::changed);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);

        // The first three signals have the wrong key, the wrong group and an unchanged value. The
        // fourth is a real change from light to dark, which takes the count from 1 to 2.
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "accent-color", 1);
        emitSettingChanged(m_portalSide, "org.gnome.desktop.interface", "color-scheme", 1);
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "color-scheme", 2);  // unchanged
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "color-scheme", 1);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
        QCOMPARE(preference.preference(), std::optional<Brightness>(Brightness::dark));

        // Going back to 0 is itself a change: it is signalled, and the preference becomes unknown
        // again.
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "color-scheme", 0);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, 5000);
        QCOMPARE(preference.preference(), std::nullopt);
    }

    // The system brightness takes the portal over a light palette, and the palette when the portal has no say.
    void systemBrightnessPrefersThePortal()
    {
        // The window is made light so that it contradicts the portal's dark answer; otherwise the
        // result would not show which of the two was used.
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, Qt::white);
        QGuiApplication::setPalette(palette);
        m_portal->colorScheme = 1;
        publishPortal();
        SystemBrightness system(m_clientSide);
        QSignalSpy changed(&system, &SystemBrightness::changed);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 5000);
        QCOMPARE(system.current(), Brightness::dark);

        // With the portal at 0 the white window decides, so the brightness turns light and a
        // second change is signalled.
        emitSettingChanged(m_portalSide, "org.freedesktop.appearance", "color-scheme", 0);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 5000);
        QCOMPARE(system.current(), Brightness::light);
    }
};

// SystemBrightness is tested against the application palette, which needs a GUI application.
QTEST_MAIN(TestDesktopColorPreference)
#include "tst_desktop_color_preference.moc"
