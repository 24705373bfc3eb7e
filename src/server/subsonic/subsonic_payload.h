#pragma once

#include "model/read_error.h"
#include "model/song.h"
#include "model/xml_node.h"
#include "server/http/http_response.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace velorin {

// The element an endpoint answers with: the first child of a good envelope (the Subsonic
// interceptor put a SubsonicResponse in the answer's data). Absent for anything else. A document
// malformed past the envelope's head fails as the request with a response parse error.
std::optional<XmlNode> subsonicPayload(const HttpResponse& response);
// The child elements of that element, each handed to `visit` as it is read from the stream, so
// a long list never stands as one tree. Fails as subsonicPayload does; nothing for other answers.
void forEachPayloadElement(const HttpResponse& response, const std::function<void(const XmlNode&)>& visit);
// An attribute of that element, read from its start tag alone (a long list after it is not
// read); none when the answer is not a good envelope, has no element or lacks the attribute.
std::optional<QString> subsonicPayloadAttribute(const HttpResponse& response, QStringView name);
// The grandchildren of that element under its children named `parentName`, read a batch at a
// time (next() through readingDocument, so a fault fails as subsonicPayload does). Absent for
// anything else.
std::optional<XmlGrandchildStream> payloadGrandchildren(const HttpResponse& response, const QString& parentName);

// Runs `read` over a good envelope's document; a document malformed past its head fails as the
// request with a response parse error, as the envelope check rejects a malformed head.
[[noreturn]] void throwAsParseError(const HttpResponse& response, const ReadError& error);
template <class Read>
auto readingDocument(const HttpResponse& response, Read read)
{
    try {
        return read();
    } catch (const ReadError& error) {
        throwAsParseError(response, error);
    }
}

// The envelope's "type" attribute, when the answer is a good envelope.
std::optional<QString> subsonicEnvelopeType(const HttpResponse& response);
bool isSubsonicResponse(const HttpResponse& response);

// An element's name without its namespace prefix.
QString xmlLocalName(const QString& qualifiedName);
// The direct child elements of that local name, in document order.
std::vector<const XmlNode*> childElementsNamed(const XmlNode& element, QLatin1String localName);

// parseSubsonicSong, plus the cover art id from "coverArt", which is what servers send.
Song readSubsonicSong(const XmlNode& element, const QString& serverId);
// The same for an object of a JSON answer.
Song readSubsonicJsonSong(const QJsonObject& object, const QString& serverId);

// The objects of the list `listKey` holds under `payloadKey` in a good JSON envelope
// ("searchResult3", "song"); empty for anything else, a missing list included.
QJsonArray subsonicJsonList(const HttpResponse& response, QLatin1String payloadKey, QLatin1String listKey);

} // namespace velorin
