#pragma once

#include "server/http/http_response.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <optional>

namespace velorin {

enum class HttpErrorKind {
    connectTimeout,  // the connection was not made in time
    timeout,         // the whole request took longer than its overall time-out
    badResponse,     // an answer came, with a status outside 200..299 (or a refused redirect)
    badCertificate,  // the TLS certificate did not pass the check
    connectionError, // refused, reset, closed mid-body, host not found
    cancelled,       // cancelled by its token or by the client going away
    tooLarge,        // the answer's body passed the request's size limit
    unknown,         // not classified by the client; interceptors raise this kind
};

QString httpErrorKindName(HttpErrorKind kind);

// A failed request. Thrown by HttpClient::send and passed through the error interceptors.
class HttpError : public std::exception {
public:
    HttpError(HttpErrorKind kind, QString message, HttpRequestOptions request,
              std::optional<HttpResponse> response = std::nullopt, QVariant error = {});

    HttpErrorKind kind() const { return m_kind; }
    QString message() const { return m_message; }
    const HttpRequestOptions& request() const { return m_request; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    // The status of the answer, 0 when there is none.
    int status() const { return m_response ? m_response->status : 0; }
    // What an interceptor attached, for instance an MSErrorInfo.
    const QVariant& error() const { return m_error; }
    void setError(QVariant error) { m_error = std::move(error); }

    // "HttpError [badResponse]: <message>", secrets masked.
    QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HttpErrorKind m_kind;
    QString m_message;
    HttpRequestOptions m_request;
    std::optional<HttpResponse> m_response;
    QVariant m_error;
    QByteArray m_what;
};

// The server did not answer at all: nothing listened, nothing came in time, or a gateway in
// front of it answered that it is not there (502, 503, 504). A server that answered with a
// refusal (a wrong password, an unknown method) did answer.
bool serverDidNotAnswer(const HttpError& error);
// The same of a failure of any kind: false for one that is not an HttpError.
bool serverDidNotAnswer(std::exception_ptr failure);

} // namespace velorin
