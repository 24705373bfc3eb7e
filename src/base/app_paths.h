#pragma once

#include <QString>

namespace velorin {

// The program's folders. On Linux the application-support folder is AppDataLocation and the
// temporary folder is CacheLocation (the system temp folder may be emptied at boot).
// Tests point everything at one temporary root with setRootOverride.
namespace AppPaths {

QString supportFolder();    // application-support folder
QString temporaryFolder();  // holds vl_caches/songs (audio cache) and vl_caches/assets (image cache)
QString downloadsFolder();  // the platform's downloads folder

// Every folder above becomes a sub-folder of `root` ("support", "temp", "downloads"); empty clears it.
void setRootOverride(const QString& root);

// True when `path`, made canonical, lies inside `folder` (also made canonical).
// Paths that do not exist yet are judged by their nearest existing parent.
bool isInside(const QString& path, const QString& folder);

} // namespace AppPaths
} // namespace velorin
