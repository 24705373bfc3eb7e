// Running a command and making LAN hosts out of network namespaces joined by a veth pair, for
// tests that need more than one host on a network without leaving the machine.
#pragma once

#include <QString>
#include <QStringList>

namespace velorin::test {

// Runs a command to its end (bounded): its exit code, or -1 when it crashed or ran too long.
// `output` gets what it printed; `error` the command and what it printed when it did not exit 0.
int runCommand(const QStringList& args, QString* output = nullptr, QString* error = nullptr);

// Two namespaces, each one end of a veth pair with an address ("a.b.c.d/len") and the given
// routes ("default", "224.0.0.0/4") through that end.
struct VethLan {
    struct Host {
        QString ns;
        QString dev;
        QString address;
    };
    Host a;
    Host b;
    QStringList routes;

    // Names carry the prefixes and this process's id; addresses and routes are the caller's.
    VethLan(const QString& prefixA, const QString& addressA, const QString& prefixB, const QString& addressB,
            QStringList routes);

    // Empty on success, else why not.
    QString create() const;
    void remove() const;
};

// Runs this test program again inside namespace `ns` with its arguments and the extra
// "NAME=value" `environment`; its exit code, or 1 when it crashed or outran `timeoutMs`.
int rerunInNamespace(const QString& ns, const QStringList& environment, int argc, char* argv[], int timeoutMs);

} // namespace velorin::test
