#pragma once

#include "server/errors/ms_exception_type.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace velorin {

// The one server-error record. A failed request of the HTTP client carries it as its error.
struct MSErrorInfo {
    MSExceptionType type = MSExceptionType::unknown;
    QString code;   // the given code, or the type's default code
    QVariant data;  // extra detail a client attaches (for instance a two-factor token)

    MSErrorInfo() : code(msExceptionDefaultCode(MSExceptionType::unknown)) {}
    explicit MSErrorInfo(MSExceptionType t, const QString& givenCode = {}, QVariant extra = {})
        : type(t), code(givenCode.isNull() ? msExceptionDefaultCode(t) : givenCode), data(std::move(extra))
    {
    }

    // "MSErrorInfo{type: MSExceptionType.notFound, code: SU_0004}"
    QString toString() const;
};

// A server error raised outside the HTTP client's chain (a client's own check).
// Request failures carry MSErrorInfo inside the HTTP client's error instead; see msErrorInfoOf.
class MSException : public std::runtime_error {
public:
    MSException(MSErrorInfo info, const QString& message);
    explicit MSException(MSExceptionType type);

    const MSErrorInfo& info() const { return m_info; }
    MSExceptionType type() const { return m_info.type; }
    QString message() const { return m_message; }

private:
    MSErrorInfo m_info;
    QString m_message;
};

} // namespace velorin

Q_DECLARE_METATYPE(velorin::MSErrorInfo)
