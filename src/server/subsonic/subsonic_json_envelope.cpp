/*
 * Unwraps a JSON reply and turns a failure it reports into an exception tied to its request.
 * Callers therefore go on only with an envelope that passed subsonicJsonFailure.
 */
#include "server/subsonic/subsonic_json_envelope.h"

#include "server/errors/answer_checks.h"
#include "server/errors/server_request_error.h"

namespace velorin {

QJsonObject checkedSubsonicJson(const HttpResponse& response)
{
    const QJsonObject envelope = response.json().toObject().value(QLatin1String("subsonic-response")).toObject();
    if (auto failure = subsonicJsonFailure(envelope))
        throw serverRequestError(response.request, *failure);
    return envelope;
}

} // namespace velorin
