/*
 * Two environment variables tell the outer run, which makes the hosts and starts the program
 * again, from the inner one, which just runs the test.
 */
#include "lan_run.h"

#include <QCoreApplication>

namespace velorin::test {

int runOnLan(int argc, char** argv, const LanRun& run, const std::function<int()>& test)
{
    if (qEnvironmentVariableIsSet(run.insideVariable) || qEnvironmentVariableIsSet(run.skipVariable))
        return test();
    int code = 1;
    QString why;
    {
        // Scoped to be destroyed before the fallback test makes its own application, as Qt allows
        // one at a time.
        QCoreApplication app(argc, argv);
        const VethLan hosts = run.hosts();
        why = hosts.create();
        if (why.isEmpty() && run.prepare)
            why = run.prepare(hosts);
        if (why.isEmpty())
            code = rerunInNamespace(run.runIn(hosts),
                                    QStringList{QString::fromLatin1(run.insideVariable) + QStringLiteral("=1")} + run.environment(hosts),
                                    argc, argv, 580'000);
        // Reached after a failed create or prepare too.
        hosts.remove();
    }
    if (why.isEmpty())
        return code;
    qputenv(run.skipVariable, why.toUtf8());
    return test();
}

} // namespace velorin::test
