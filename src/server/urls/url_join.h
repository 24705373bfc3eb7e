#pragma once

#include <QString>
#include <QUrl>

namespace velorin {

// `path` (relative, optionally with "?query") resolved against `base` taken as a folder, so a
// stored base without its trailing "/" keeps its port and path: "http://h:4533" + "rest/ping"
// is "http://h:4533/rest/ping", never a request to another port.
QUrl joinUrl(const QString& base, const QString& path);

// The same join as text, for links handed over as strings.
QString joinUrlText(const QString& base, const QString& path);

} // namespace velorin
