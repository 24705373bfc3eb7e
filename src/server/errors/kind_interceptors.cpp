/*
 * Turns the failures and bad answers of each server kind into rejections that carry an
 * MSErrorInfo. The per-kind handlers first test the kind in the request's extras, then look at the
 * status or the body, and end in a next or a reject decision. An error that a handler does not
 * recognise goes on unchanged, so the handlers after it still see the original. The Audio Station
 * check lives in a function-level static that its interceptors share, while the error logger acts
 * on every kind and only prints.
 */
#include "server/errors/kind_interceptors.h"

#include "base/secret_mask.h"
#include "server/auth/request_extra.h"
#include "server/errors/answer_checks.h"
#include "server/errors/console_trace.h"
#include "server/errors/server_request_error.h"

namespace velorin {

namespace {

AudioStationAnswerCheck& audioStationCheck()
{
    static AudioStationAnswerCheck check;
    return check;
}

// "[GET] /rest/ping [401]": the path only, so no query value can reach the console.
QString requestLine(const QString& prefix, const HttpError& error)
{
    const HttpRequestOptions& request = error.request();
    // A failure without an answer, such as a time-out, has no status and prints as [null].
    const QString status = error.response() ? QString::number(error.response()->status) : QStringLiteral("null");
    return prefix + QStringLiteral(" [") + QString::fromLatin1(request.method) + QStringLiteral("] ")
        + request.fullUrl().path() + QStringLiteral(" [") + status + QStringLiteral("]");
}

// A request that asks the JSON form of the API ("f=json") is answered and checked in it.
bool asksJson(const HttpRequestOptions& request)
{
    // The first "f" found decides: f=xml followed by f=json gives false, and so does a query
    // without "f".
    for (const auto& [key, value] : request.query)
        if (key == QLatin1String("f"))
            return value == QLatin1String("json");
    return false;
}

} // namespace

QCoro::Task<ErrorDecision> NavidromeInterceptor::onError(HttpError error)
{
    if (!isRequestOfKind(error.request().extras, MusicServerType::navidrome))
        co_return ErrorDecision::next(std::move(error));
    consoleTrace(requestLine(QStringLiteral("Navidrome Error"), error));
    // Tested before the JSON entry below, because a 401 whose body also has an "error" entry would
    // otherwise be rejected as unknown and not as a refused sign-in.
    if (error.response() && error.response()->status == 401) {
        const auto type = MSExceptionType::invalidUsernameOrPassword;
        // in the server's words when it gave some
        const QString message = refusalWords(error.response()->body).value_or(msExceptionMessage(type));
        co_return ErrorDecision::reject(serverRequestError(error.request(), MSErrorInfo(type), message));
    }
    if (error.response()) {
        if (const auto message = jsonErrorEntry(error.response()->body))
            co_return ErrorDecision::reject(
                serverRequestError(error.request(), MSErrorInfo(MSExceptionType::unknown), *message));
    }
    co_return ErrorDecision::next(std::move(error));
}

QCoro::Task<ResponseDecision> SubsonicInterceptor::onResponse(HttpResponse response)
{
    if (!isRequestOfKind(response.request.extras, MusicServerType::subsonic))
        co_return ResponseDecision::next(std::move(response));
    const QString contentType = QString::fromUtf8(response.header("content-type"));
    // The data is passed as parsed JSON only when it holds a QJsonValue; otherwise the JSON check
    // gets nullopt and has the raw body to work from.
    auto checked = asksJson(response.request)
        ? checkSubsonicJsonEnvelope(contentType, response.body,
                                    response.data.metaType() == QMetaType::fromType<QJsonValue>()
                                        ? std::optional(response.json())
                                        : std::nullopt,
                                    response.status)
        : checkSubsonicEnvelope(contentType, response.body, response.status);
    if (auto* rejection = std::get_if<ServerRejection>(&checked))
        co_return ResponseDecision::reject(serverRequestError(response.request, *rejection));
    // Replaces the raw data, so whoever receives the response reads a SubsonicResponse. A
    // rejection has already returned above.
    response.data = QVariant::fromValue(std::get<SubsonicResponse>(std::move(checked)));
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> SubsonicInterceptor::onError(HttpError error)
{
    // Without an answer there is no status or page to read. Passing the error on keeps its
    // HttpErrorKind, which isConnectionTimeout needs to recognise a connection time-out.
    if (!isRequestOfKind(error.request().extras, MusicServerType::subsonic) || !error.response())
        co_return ErrorDecision::next(std::move(error));
    // Tested before the HTML page, so a 404 that comes with an error page becomes notFound and not
    // unknown with the page's heading.
    if (error.response()->status == 404) {
        const auto type = MSExceptionType::notFound;
        co_return ErrorDecision::reject(serverRequestError(error.request(), MSErrorInfo(type), msExceptionMessage(type)));
    }
    if (const auto message = htmlErrorMessage(error.response()->text()))
        co_return ErrorDecision::reject(
            serverRequestError(error.request(), MSErrorInfo(MSExceptionType::unknown), *message));
    co_return ErrorDecision::next(std::move(error));
}

// Takes effect for existing interceptors too, since they read the shared static on each answer. An
// empty function turns the check off again.
void setAudioStationAnswerCheck(AudioStationAnswerCheck check) { audioStationCheck() = std::move(check); }

QCoro::Task<RequestDecision> AudioStationInterceptor::onRequest(HttpRequestOptions request)
{
    // The whole URL is printed here, query included, so it goes through maskUrl; requestLine
    // leaves the query out instead.
    if (isRequestOfKind(request.extras, MusicServerType::audioStation))
        consoleTrace(QStringLiteral("AudioStation Request: ") + maskUrl(request.fullUrl()));
    co_return RequestDecision::next(std::move(request));
}

QCoro::Task<ResponseDecision> AudioStationInterceptor::onResponse(HttpResponse response)
{
    // Calling an empty std::function throws std::bad_function_call, so the answer passes on while
    // no check is installed.
    if (!isRequestOfKind(response.request.extras, MusicServerType::audioStation) || !audioStationCheck())
        co_return ResponseDecision::next(std::move(response));
    co_return audioStationCheck()(std::move(response));
}

QCoro::Task<ErrorDecision> PlexInterceptor::onError(HttpError error)
{
    if (!isRequestOfKind(error.request().extras, MusicServerType::plex))
        co_return ErrorDecision::next(std::move(error));
    // Printed before the answer is tested, so a failure without one leaves a trace too.
    consoleTrace(requestLine(QStringLiteral("Plex Error"), error));
    if (!error.response())
        co_return ErrorDecision::next(std::move(error));
    const QString text = error.response()->text();
    consoleTrace(text);
    // A 401 for which no two-factor message is found stays a plain 401 for the handlers after this
    // one.
    if (const auto message = plexTwoFactorMessage(error.response()->status, text))
        co_return ErrorDecision::reject(
            serverRequestError(error.request(), MSErrorInfo(MSExceptionType::twoFactorRequired), *message));
    co_return ErrorDecision::next(std::move(error));
}

QCoro::Task<ErrorDecision> ErrorLoggerInterceptor::onError(HttpError error)
{
    consoleTrace(QStringLiteral("请求失败: ") + maskUrl(error.request().fullUrl()) + QStringLiteral(" ")
                 + error.toString());
    co_return ErrorDecision::next(std::move(error));
}

} // namespace velorin
