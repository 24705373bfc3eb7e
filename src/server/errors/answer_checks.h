#pragma once

#include "model/xml_node.h"
#include "server/errors/ms_error_info.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>
#include <variant>

namespace velorin {

// What an interceptor rejects a request with: the server error and the request error's message.
struct ServerRejection {
    MSErrorInfo info;
    QString message;
};

// A good Subsonic answer, put in place of the answer's data by the Subsonic interceptor. The
// check reads the envelope's head only; what the envelope holds is read when it is asked for,
// as a tree (body) or element by element as a stream (forEachChildOfFirstChild on document).
struct SubsonicResponse {
    std::optional<QString> type;  // the envelope's "type" attribute
    QString serverVersion;        // "serverVersion", else "MusicTagVersion", else "version", else ""
    bool openSubsonic = false;    // the envelope's "openSubsonic" is "true"
    bool hasBody = false;         // the envelope has a child element (JSON: a member beyond its head)
    QByteArray document;          // the whole answer
    bool isJson = false;          // asked and answered in JSON: `json` holds the envelope
    QJsonObject json;             // the object under "subsonic-response" of a JSON answer

    // The envelope's first child element (none for a JSON answer). Throws ReadError when the
    // document turns out malformed past its head.
    std::optional<XmlNode> body() const;
};

// The envelope check of every Subsonic answer: the content type must be XML, the document's
// root must be "subsonic-response", and an error element of a failed envelope maps to its kind.
// A good envelope is read up to its first child only, so a fault past it shows where it is read.
// An answer that is no Subsonic reply at all says what came: its HTTP `status`, content type
// and size.
std::variant<SubsonicResponse, ServerRejection> checkSubsonicEnvelope(const QString& contentType,
                                                                       const QByteArray& body, int status = 200);

// The same check of an answer asked in JSON: the content type must be JSON, the document an
// object holding the object "subsonic-response", and the "error" object of a failed envelope
// maps to its kind through the same table. `parsed` is the body as the HTTP client already read
// it, so a long reply is parsed once; without it the body is parsed here.
std::variant<SubsonicResponse, ServerRejection> checkSubsonicJsonEnvelope(const QString& contentType,
                                                                           const QByteArray& body,
                                                                           const std::optional<QJsonValue>& parsed,
                                                                           int status = 200);

// The rejection a JSON envelope (the object under "subsonic-response") carries when its status
// is "failed" (without an error object: serverError "SU_"); none otherwise.
std::optional<ServerRejection> subsonicJsonFailure(const QJsonObject& envelope);

// The kind and code text of a Subsonic error code ("41" -> unsupportedAuthenticationMethod;
// an unknown or empty code -> serverError "SU_" + code).
MSErrorInfo subsonicErrorInfo(const QString& code);

// The first <h1>…</h1> (one digit) or <p>…</p> content of a web server's HTML error page,
// when the text starts with "<" and ends with ">"; the match stays on one line.
std::optional<QString> htmlErrorMessage(const QString& text);

// A Plex 401 whose XML body holds <error code="1029" message="…"/> under its root: the message.
std::optional<QString> plexTwoFactorMessage(int status, const QString& text);

// The "error" entry of a JSON object body, as text, when it is there and not null.
std::optional<QString> jsonErrorEntry(const QByteArray& body);

// The words a server gave with a refused sign-in: a JSON "error" text or the "message" of the
// first of its "errors", the "message" of the first <error> of an XML answer, or a short plain
// text of one line. None for an empty body, an HTML page or anything longer.
std::optional<QString> refusalWords(const QByteArray& body);

} // namespace velorin

Q_DECLARE_METATYPE(velorin::SubsonicResponse)
