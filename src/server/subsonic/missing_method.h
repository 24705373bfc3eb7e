#pragma once

#include <QString>

#include <exception>

namespace velorin {

// Whether a failed request says the server does not have `method` at all: HTTP 404, or an
// error envelope with code 0 or 70 whose message names the method or calls it unknown.
bool isMissingMethod(const std::exception_ptr& failure, const QString& method);

// Logs, once per server and method while the program runs, that the server lacks it.
void noteMissingMethod(const QString& serverId, const QString& method);

} // namespace velorin
