/*
 * Rethrows the stored exception so that the catch clauses sort it by type; it must not be null.
 */
#include "base/exception_text.h"

namespace velorin {

QString exceptionText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace velorin
