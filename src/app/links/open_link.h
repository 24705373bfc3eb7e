#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace velorin {

// How an address is handed to the desktop (browser, mail program); true when it was taken.
using UrlOpener = std::function<bool(const QUrl&)>;
// The program's opener is QDesktopServices; tests put their own in place. Empty: the program's.
void setUrlOpener(UrlOpener opener);
bool openUrlWithDesktop(const QUrl& url);

// Opens a web address in the external browser: the first "%3A" becomes ":" and the first "%23"
// "#", the address is logged, and a failure is logged only.
void openLink(const QString& address);
// The address openLink hands on.
QString linkAddress(QString address);

} // namespace velorin
