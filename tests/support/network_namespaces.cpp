#include "support/network_namespaces.h"

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

#include <utility>

namespace velorin::test {

int runCommand(const QStringList& command, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished(5'000);
        if (error)
            *error = command.join(QLatin1Char(' ')) + QStringLiteral(": did not end");
        return -1;
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code != 0 && error)
        *error = command.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromUtf8(process.readAll()).trimmed();
    return code;
}

NetworkNamespaces::NetworkNamespaces()
{
    const QString tag = qEnvironmentVariable("VELORIN_NETNS_TAG", QStringLiteral("vl")).left(4);
    const QString pid = QString::number(::getpid());
    serverNs = tag + QStringLiteral("-servers-") + pid;
    hostNs = tag + QStringLiteral("-host-") + pid;
    // interface names hold 15 characters
    serverIf = tag + QLatin1Char('s') + pid;
    hostIf = tag + QLatin1Char('h') + pid;
}

NetworkNamespaces::~NetworkNamespaces() { remove(); }

QString NetworkNamespaces::create()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("the ip command is missing");
    if (::geteuid() != 0)
        return QStringLiteral("network namespaces need root");
    m_created = true;
    const QString server = QString::fromLatin1(kServerAddress) + QStringLiteral("/24");
    const QString host = QString::fromLatin1(kHostAddress) + QStringLiteral("/24");
    const QList<QStringList> steps{
        {"ip", "netns", "add", serverNs},
        {"ip", "netns", "add", hostNs},
        {"ip", "link", "add", serverIf, "type", "veth", "peer", "name", hostIf},
        {"ip", "link", "set", serverIf, "netns", serverNs},
        {"ip", "link", "set", hostIf, "netns", hostNs},
        {"ip", "-n", serverNs, "addr", "add", server, "dev", serverIf},
        {"ip", "-n", hostNs, "addr", "add", host, "dev", hostIf},
        {"ip", "-n", serverNs, "link", "set", "lo", "up"},
        {"ip", "-n", hostNs, "link", "set", "lo", "up"},
        {"ip", "-n", serverNs, "link", "set", serverIf, "up"},
        {"ip", "-n", hostNs, "link", "set", hostIf, "up"},
    };
    for (const QStringList& step : steps) {
        QString error;
        if (runCommand(step, &error) != 0) {
            remove();
            return error;
        }
    }
    return {};
}

void NetworkNamespaces::remove()
{
    if (!std::exchange(m_created, false))
        return;
    runCommand({"ip", "netns", "del", hostNs});
    runCommand({"ip", "netns", "del", serverNs});
}

bool NetworkNamespaces::setHostLink(bool up, QString* error)
{
    return runCommand({"ip", "-n", hostNs, "link", "set", hostIf, up ? "up" : "down"}, error) == 0;
}

bool NetworkNamespaces::addHostDefaultRoute(QString* error)
{
    return runCommand({"ip", "-n", hostNs, "route", "replace", "default", "via", QString::fromLatin1(kServerAddress)}, error) == 0;
}

QStringList NetworkNamespaces::execIn(const QString& ns, const QStringList& command)
{
    return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns} + command;
}

QString NetworkNamespaces::names() const
{
    return QStringList{serverNs, hostNs, serverIf, hostIf}.join(QLatin1Char(','));
}

std::unique_ptr<NetworkNamespaces> NetworkNamespaces::adopt(const QString& names)
{
    const QStringList parts = names.split(QLatin1Char(','));
    if (parts.size() != 4)
        return nullptr;
    auto adopted = std::make_unique<NetworkNamespaces>();
    adopted->serverNs = parts[0];
    adopted->hostNs = parts[1];
    adopted->serverIf = parts[2];
    adopted->hostIf = parts[3];
    return adopted;
}

} // namespace velorin::test
