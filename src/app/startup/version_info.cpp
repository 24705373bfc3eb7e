/*
 * Prefers the version set on the application object and falls back to the compiled-in one; the
 * build number is always compiled in.
 */
#include "app/startup/version_info.h"

#include <QCoreApplication>

namespace velorin {

QString buildVersion()
{
    return QStringLiteral(VELORIN_VERSION);
}

VersionInfo readVersionInfo()
{
    VersionInfo info;
    info.version = QCoreApplication::applicationVersion();
    if (info.version.isEmpty())
        info.version = buildVersion();
    info.buildNumber = QStringLiteral(VELORIN_BUILD_NUMBER);
    return info;
}

} // namespace velorin
