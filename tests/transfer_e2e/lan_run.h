// Where a test of two or more LAN hosts runs: inside one of the network namespaces it makes.
#pragma once

#include "support/network_namespaces.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velorin::test {

struct LanRun {
    // Set in the run inside the namespace, and when the namespaces could not be made (why not).
    const char* insideVariable;
    const char* skipVariable;
    std::function<VethLan()> hosts;
    // More steps on the hosts once made: empty when they went well, else why not.
    std::function<QString(const VethLan&)> prepare;
    // The namespace the test runs in, and what it is told of the others ("NAME=value").
    std::function<QString(const VethLan&)> runIn;
    std::function<QStringList(const VethLan&)> environment;
};

// `test` (which makes its application and runs the test object) inside the namespace: this
// program runs itself again there between making the hosts and removing them. Where they
// cannot be made, `test` runs here with the skip variable set to why.
int runOnLan(int argc, char** argv, const LanRun& run, const std::function<int()>& test);

} // namespace velorin::test
