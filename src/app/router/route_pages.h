#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace velorin {

// Where the pages of the route table live in the QML module: read from the table itself, so a
// route cannot name a page that nothing places.
namespace RoutePages {
// The file of a page the table names. Any other name is a fault: one error line in the log, and
// the router's error page.
QUrl sourceFor(const QString& page);
bool isRegistered(const QString& page);
// The page shown for a location that matches no route.
QUrl errorPageSource();
// The module holds the file at this address.
bool inModule(const QUrl& source);
// "Page (file)" for every page of the table whose file the module lacks.
QStringList missing();
// At start: one error line per missing page; a debug build stops there.
void check();
} // namespace RoutePages

} // namespace velorin
