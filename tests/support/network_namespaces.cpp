/*
 * Builds a small network inside the machine by running the `ip` tool step by step, and starts the
 * test program again within it. VethLan fixes its names when constructed, create() makes the
 * namespaces and links, rerunInNamespace() runs the program in one of them, and remove() deletes
 * both. Each command is waited for with a time limit.
 */
#include "support/network_namespaces.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace velorin::test {

// `args` must not be empty, as its first entry is the program. Error output is merged into the
// ordinary output, so `error` can carry the tool's own complaint.
int runCommand(const QStringList& args, QString* output, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(args.first(), args.mid(1));
    if (!p.waitForFinished(30'000)) {
        p.kill();
        p.waitForFinished(5'000);
        if (error)
            *error = args.join(' ') + QStringLiteral(": timed out");
        return -1;
    }
    const QString printed = QString::fromUtf8(p.readAll()).trimmed();
    if (output)
        *output = printed;
    if (p.exitCode() != 0 && error)
        *error = args.join(' ') + QStringLiteral(": ") + printed;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

VethLan::VethLan(const QString& prefixA, const QString& addressA, const QString& prefixB, const QString& addressB,
                 QStringList routes)
    : routes(std::move(routes))
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Prefix "a" and pid 4321 give namespace vla4321 and device va4321. The two prefixes must
    // differ, and Linux takes at most 15 characters for a device name: a seven-digit pid leaves
    // seven for the prefix.
    a = {QStringLiteral("vl") + prefixA + pid, QStringLiteral("v") + prefixA + pid, addressA};
    b = {QStringLiteral("vl") + prefixB + pid, QStringLiteral("v") + prefixB + pid, addressB};
}

QString VethLan::create() const
{
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        return QStringLiteral("the ip command is missing");
    QList<QStringList> steps{
        {"ip", "netns", "add", a.ns},
        {"ip", "netns", "add", b.ns},
        {"ip", "link", "add", a.dev, "type", "veth", "peer", "name", b.dev},
    };
    for (const Host& host : {a, b}) {
        // The move comes before the address and the "up", because a device loses both when it
        // changes namespace.
        steps.append({"ip", "link", "set", host.dev, "netns", host.ns});
        steps.append({"ip", "-n", host.ns, "addr", "add", host.address, "dev", host.dev});
        steps.append({"ip", "-n", host.ns, "link", "set", "lo", "up"});
        steps.append({"ip", "-n", host.ns, "link", "set", host.dev, "up"});
    }
    // Routes come last, since the kernel refuses a route through a device that is still down.
    for (const Host& host : {a, b})
        for (const QString& route : routes)
            steps.append({"ip", "-n", host.ns, "route", "add", route, "dev", host.dev});
    for (const QStringList& step : steps) {
        QString error;
        // The first failure ends the setup and leaves the earlier steps in place; remove() ignores
        // exit codes, so it can follow a partial create().
        if (runCommand(step, nullptr, &error) != 0)
            return error;
    }
    return {};
}

void VethLan::remove() const
{
    runCommand({"ip", "netns", "del", a.ns});
    runCommand({"ip", "netns", "del", b.ns});
}

int rerunInNamespace(const QString& ns, const QStringList& environment, int argc, char* argv[], int timeoutMs)
{
    QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("env")};
    // `env` takes the leading NAME=value words as variables and the first word without "=" as the
    // program, so the order matters.
    args << environment << QCoreApplication::applicationFilePath();
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QProcess inner;
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    inner.start(QStringLiteral("ip"), args);
    if (inner.waitForStarted(10'000) && inner.waitForFinished(timeoutMs))
        return inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
    inner.kill();
    inner.waitForFinished(5'000);
    return 1;
}

} // namespace velorin::test
