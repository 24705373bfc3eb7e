#include "server/subsonic/subsonic_json_envelope.h"

#include "server/errors/answer_checks.h"
#include "server/errors/server_request_error.h"

namespace velorin {

namespace {

QString codeText(const QJsonValue& code)
{
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toString();
}

} // namespace

QJsonObject checkedSubsonicJson(const HttpResponse& response)
{
    const QJsonObject envelope = response.json().toObject().value(QLatin1String("subsonic-response")).toObject();
    if (envelope.value(QLatin1String("status")).toString() == QLatin1String("failed")) {
        const QJsonObject error = envelope.value(QLatin1String("error")).toObject();
        throw serverRequestError(response.request, subsonicErrorInfo(codeText(error.value(QLatin1String("code")))),
                                 error.value(QLatin1String("message")).toString());
    }
    return envelope;
}

} // namespace velorin
