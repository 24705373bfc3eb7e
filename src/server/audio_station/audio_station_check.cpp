/*
 * Judges answers from one server kind and turns refusals into typed errors. A text body is first
 * parsed into JSON and stored back in the response, then its success member and the HTTP status
 * decide whether it passes or is rejected. Responses to other server kinds pass through unchanged.
 */
#include "server/audio_station/audio_station_check.h"

#include "server/auth/request_extra.h"
#include "server/errors/kind_interceptors.h"
#include "server/errors/server_request_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velorin {

namespace {

using K = QLatin1String;

QString codeText(const QJsonValue& code)
{
    // Numbers are written as integers, so 407 ends up as "SU_407"; a missing code gives empty
    // text.
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toVariant().toString();
}

HttpError rejectionOf(const HttpResponse& response)
{
    const QJsonObject error = response.json().toObject().value(K("error")).toObject();
    const QJsonValue code = error.value(K("code"));
    const QJsonObject errors = error.value(K("errors")).toObject();
    QStringList types;
    for (const QJsonValue& entry : errors.value(K("types")).toArray())
        types.append(entry.toObject().value(K("type")).toVariant().toString());

    // Code 403 alone is not enough: with an "otp" entry among the types it asks for a second
    // factor and carries the token along, without one it becomes a plain "SU_403" error.
    if (code.isDouble() && code.toInteger() == 403 && types.contains(QStringLiteral("otp"))) {
        const MSErrorInfo info(MSExceptionType::twoFactorRequired, {}, errors.value(K("token")).toVariant());
        return serverRequestError(response.request, info, QStringLiteral("Two-factor authentication required"));
    }
    const QString message = types.isEmpty() ? QStringLiteral("unknown error") : types.join(QLatin1Char(','));
    return serverRequestError(response.request,
                              MSErrorInfo(MSExceptionType::serverError, QStringLiteral("SU_") + codeText(code)), message);
}

} // namespace

std::optional<HttpError> audioStationRejection(HttpResponse& response)
{
    if (response.isText()) {
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(response.text().toUtf8(), &parseError);
        // Text that is not JSON is rejected whatever its status.
        if (parseError.error != QJsonParseError::NoError)
            return serverRequestError(response.request, MSErrorInfo(MSExceptionType::responseParseError),
                                      QStringLiteral("Response parse error"));
        if (document.isObject())
            response.data = QVariant::fromValue(QJsonValue(document.object()));
        else if (document.isArray())
            response.data = QVariant::fromValue(QJsonValue(document.array()));
    }
    const QJsonValue success = response.json().toObject().value(K("success"));
    // Only an explicit false counts as refusal; a 200 answer with success missing or not a boolean
    // passes. Any other status is rejected, even with success true.
    if (response.status == 200 && !(success.isBool() && !success.toBool()))
        return std::nullopt;
    return rejectionOf(response);
}

ResponseDecision audioStationCheckResponse(HttpResponse response)
{
    if (!isRequestOfKind(response.request.extras, MusicServerType::audioStation))
        return ResponseDecision::next(std::move(response));
    // The response is passed by reference, so the parsed JSON stored in it is what moves on below.
    if (auto rejection = audioStationRejection(response))
        return ResponseDecision::reject(std::move(*rejection));
    return ResponseDecision::next(std::move(response));
}

void installAudioStationAnswerCheck() { setAudioStationAnswerCheck(audioStationCheckResponse); }

} // namespace velorin
