#pragma once

#include "server/http/http_request_options.h"

#include <QJsonValue>
#include <QList>
#include <QVariant>

namespace velorin {

// One answer: its status, headers and body, the request as sent, and where it came from.
struct HttpResponse {
    int status = 0;
    QByteArray reasonPhrase;
    HeaderList headers;
    QByteArray body;            // the raw bytes
    QVariant data;              // the body as the request's response type asked; interceptors may replace it
    HttpRequestOptions request; // as it was sent, after the request interceptors
    QUrl finalUrl;              // after redirects
    QList<QUrl> redirects;      // every address a redirect led to, in order

    QByteArray header(const QByteArray& name) const { return headerValue(headers, name); }
    // `data` is text: decoded (text was asked), or the body's bytes (JSON was asked, and the
    // body is none).
    bool isText() const;
    QString text() const;       // `data` as text, or the body decoded as UTF-8
    QJsonValue json() const;    // `data` when it holds JSON, else undefined
};

// Fills `data` from `body` for the type the request asked. A body asked as JSON that is none
// gives the body itself, which HttpResponse::text() reads as UTF-8.
QVariant decodeResponseBody(const QByteArray& body, ResponseType type);

} // namespace velorin
