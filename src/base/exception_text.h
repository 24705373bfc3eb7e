#pragma once

#include <QString>

#include <exception>

namespace velorin {

// The message of a caught exception for a log line; "unknown error" for one that is no std::exception.
QString exceptionText(std::exception_ptr error);

} // namespace velorin
