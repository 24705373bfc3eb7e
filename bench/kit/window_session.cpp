/*
 * Brings up the program and the services it needs, in order of dependence: the bus, JACK, the
 * display, then the program with the bus address and the JACK server's name in its environment. A
 * step that fails returns its message at once and leaves what already runs to the destructor. The
 * destructor stops the program first, while its services still run, and the bus last.
 */
#include "kit/window_session.h"

#include "kit/mpris_player.h"
#include "kit/program_stop.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>


namespace velorin::bench {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

WindowSession::WindowSession() = default;

WindowSession::~WindowSession()
{
    stopProgram(m_program);
    // Qt keeps a named connection until it is told to drop it; one left open would be handed to
    // the next session that asks for "bench", in place of its own bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
    stopProgram(m_jack);
    stopProgram(m_busDaemon);
}

QString WindowSession::start(const QString& program)
{
    m_busDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
    if (!m_busDaemon.waitForStarted(10000) || !m_busDaemon.waitForReadyRead(10000))
        return QStringLiteral("dbus-daemon did not start");
    // The daemon was told to print its address on descriptor 1, so the first line of its output is
    // the address.
    const QString busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    // The process id in the name keeps benchmarks that run at the same time apart.
    const QString jackServer = QStringLiteral("velorin-bench-%1").arg(QCoreApplication::applicationPid());
    m_jack.setProcessChannelMode(QProcess::MergedChannels);
    // Ports for the program and the driver only: the server maps its buffers for every port it
    // could have into each client (about 100 MB at its default of 2048).
    m_jack.start(QStringLiteral("jackd"), {QStringLiteral("--no-realtime"), QStringLiteral("--port-max"), QStringLiteral("16"),
                                           QStringLiteral("-n"), jackServer,
                                           QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                                           QStringLiteral("44100"), QStringLiteral("-p"), QStringLiteral("4096")});
    if (!m_jack.waitForStarted(10000))
        return QStringLiteral("jackd did not start (tools/setup-deps installs jackd2)");
    if (const QString failure = m_display.start(); !failure.isEmpty())
        return failure;

    QProcessEnvironment env = m_display.programEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jackServer);
    env.insert(QStringLiteral("VELORIN_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    m_program.setProcessEnvironment(env);
    m_program.setProgram(program);
    m_program.setStandardErrorFile(QProcess::nullDevice());
    m_program.start();
    if (!m_program.waitForStarted(10000))
        return QStringLiteral("the program did not start (%1)").arg(program);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // The output is gathered in one buffer because a read can end in the middle of the marker. A
    // program that exits ends the loop at once instead of after 60 s.
    while (!out.contains("first_frame\n") && clock.elapsed() < 60000 && running()) {
        m_program.waitForReadyRead(100);
        out += m_program.readAllStandardOutput();
    }
    // The loop also ends on the timeout or the program's exit, so the marker is looked for once
    // more.
    if (!out.contains("first_frame\n"))
        return QStringLiteral("the window showed no frame");

    // Until here m_bus is an unconnected placeholder, so bus() is of use only after a successful
    // start().
    m_bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("bench"));
    // The media controls come up after the first frame.
    clock.restart();
    while (clock.elapsed() < 30000 && !m_bus.interface()->isServiceRegistered(MprisPlayer::kService))
        wait(200);
    if (!m_bus.interface()->isServiceRegistered(MprisPlayer::kService))
        return QStringLiteral("the media controls did not come up");
    return {};
}

} // namespace velorin::bench
