/*
 * Narrows the process umask, then creates both profile folders and restricts them to their owner;
 * a refusal is logged and the loop goes on.
 */
#include "base/private_folders.h"

#include "base/app_paths.h"
#include "base/logging.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace velorin {

void makeProfilePrivate()
{
    ::umask(077);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString& folder : {AppPaths::supportFolder(), AppPaths::temporaryFolder()}) {
        if (folder.isEmpty())
            continue;
        // The umask set above already makes a new folder owner-only.
        QDir().mkpath(folder);
        // Also a folder left world-readable by an earlier run.
        if (!QFile::setPermissions(folder, ownerOnly))
            logWarning(QStringLiteral("Cannot make the folder private: ") + folder);
    }
}

} // namespace velorin
