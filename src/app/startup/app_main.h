#pragma once

#include <QtGlobal>

namespace velorin {

// The desktop application: libmpv, preference store, logging and the error hook, the global
// start-up, then the window. Answers the exit code.
int runMain(int argc, char* argv[]);

// Qt's messages into the program's log, at their own level, secrets masked.
void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The logging switch read straight from the store, before the settings load.
bool storedDebugMode();

// The store opens before logging starts, so its report that an unreadable settings file was
// set aside would reach no log file: this logs it again once logging is up.
void reportSetAsideSettingsFile();

} // namespace velorin
