#pragma once

#include <QString>

namespace velorin {

struct VersionInfo {
    QString version;
    QString buildNumber;
};

// The application version (set on the application object, from the build's project version
// when unset) and the build's number.
VersionInfo readVersionInfo();

// The version text of the build, for QCoreApplication::setApplicationVersion.
QString buildVersion();

} // namespace velorin
