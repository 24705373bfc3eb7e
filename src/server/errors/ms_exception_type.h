#pragma once

#include "model/enum_meta.h"

#include <QString>

namespace velorin {

// The kinds of server error, in their fixed index order.
VELORIN_ENUM(MSExceptionType,
             responseParseError, serverError, invalidUsernameOrPassword, unknown, missingParameter,
             clientVersionTooLow, serverVersionTooLow, unsupportedAuthenticationMethod, insufficientPermissions,
             trialExpired, pleaseSelectPlexServer, notFound, twoFactorRequired)

// The value's name ("notFound").
QString msExceptionTypeName(MSExceptionType type);
// The default code text of a kind ("SU_0004"); `serverError` is the bare "SU".
QString msExceptionDefaultCode(MSExceptionType type);
// The English failure text of a kind, as sign-in shows it.
QString msExceptionMessage(MSExceptionType type);

} // namespace velorin
