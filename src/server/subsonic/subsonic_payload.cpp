/*
 * Reads the payload out of a checked Subsonic answer, as a whole tree, element by element, in
 * batches or as a single attribute. Each reader first tests the type of the answer's data and
 * gives an empty result for anything else. The tree and element readers run inside
 * readingDocument, so a ReadError from a malformed document reaches the caller as an error of the
 * request. The song and list helpers at the end serve both XML and JSON answers.
 */
#include "server/subsonic/subsonic_payload.h"

#include "model/subsonic_readers.h"
#include "model/read_error.h"
#include "model/text_bounds.h"
#include "model/xml_value_cutter.h"
#include "server/errors/answer_checks.h"
#include "server/errors/server_request_error.h"

#include <QXmlStreamReader>

namespace velorin {

bool isSubsonicResponse(const HttpResponse& response)
{
    // The type must match exactly; this is what makes the value<SubsonicResponse>() calls below
    // yield real content instead of a default-built object.
    return response.data.metaType() == QMetaType::fromType<SubsonicResponse>();
}

void throwAsParseError(const HttpResponse& response, const ReadError& error)
{
    throw serverRequestError(response.request, MSErrorInfo(MSExceptionType::responseParseError), error.message());
}

std::optional<XmlNode> subsonicPayload(const HttpResponse& response)
{
    if (!isSubsonicResponse(response))
        return std::nullopt;
    const auto envelope = response.data.value<SubsonicResponse>();
    // The body is read inside the lambda, so that a fault in it is caught and converted.
    return readingDocument(response, [&] { return envelope.body(); });
}

std::optional<XmlGrandchildStream> payloadGrandchildren(const HttpResponse& response, const QString& parentName)
{
    if (!isSubsonicResponse(response))
        return std::nullopt;
    const auto envelope = response.data.value<SubsonicResponse>();
    if (!envelope.hasBody)
        return std::nullopt;
    // Only the stream is made here. Faults that show up while reading come from its next(), which
    // the caller has to wrap in readingDocument itself.
    return XmlGrandchildStream(envelope.document, parentName);
}

void forEachPayloadElement(const HttpResponse& response, const std::function<void(const XmlNode&)>& visit)
{
    if (!isSubsonicResponse(response))
        return;
    const auto envelope = response.data.value<SubsonicResponse>();
    if (!envelope.hasBody)
        return;
    readingDocument(response, [&] { forEachChildOfFirstChild(envelope.document, visit); });
}

std::optional<QString> subsonicPayloadAttribute(const HttpResponse& response, QStringView name)
{
    if (!isSubsonicResponse(response))
        return std::nullopt;
    const auto envelope = response.data.value<SubsonicResponse>();
    if (!envelope.hasBody)
        return std::nullopt;
    // From a device, so only the head is decoded, not the whole list after it, and with its
    // values cut, so a hostile one is not held whole.
    XmlValueCutter document(envelope.document, kMaxReplyValueBytes, kMaxXmlTagBytes);
    // The reader keeps a pointer to the device, so the cutter is declared first and outlives it.
    QXmlStreamReader reader(&document);
    // The root, then its first child.
    if (!reader.readNextStartElement() || !reader.readNextStartElement())
        return std::nullopt;
    const QXmlStreamAttributes attributes = reader.attributes();
    // name() is the local name, so a prefix on the attribute does not matter. The text is copied
    // because the view ends with the attributes.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == name)
            return attribute.value().toString();
    return std::nullopt;
}

std::optional<QString> subsonicEnvelopeType(const HttpResponse& response)
{
    if (!isSubsonicResponse(response))
        return std::nullopt;
    return response.data.value<SubsonicResponse>().type;
}

QString xmlLocalName(const QString& qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    // For "ns:song" the colon is at 2, and mid(3) gives "song"; a name without a colon is returned
    // whole.
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

std::vector<const XmlNode*> childElementsNamed(const XmlNode& element, QLatin1String localName)
{
    // Holds pointers, not copies, so the element must outlive the result.
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : childElements(element))
        if (xmlLocalName(child.name) == localName)
            found.push_back(&child);
    return found;
}

Song readSubsonicSong(const XmlNode& element, const QString& serverId)
{
    Song song = parseSubsonicSong(element, serverId);
    // Fills a gap only: an id the parser has already set is kept.
    if (!song.coverArtId)
        song.coverArtId = element.attribute(u"coverArt");
    return song;
}

Song readSubsonicJsonSong(const QJsonObject& object, const QString& serverId)
{
    Song song = parseSubsonicJsonSong(object, serverId);
    if (!song.coverArtId)
        song.coverArtId = subsonicJsonText(object, "coverArt");
    return song;
}

QJsonArray subsonicJsonList(const HttpResponse& response, QLatin1String payloadKey, QLatin1String listKey)
{
    if (!isSubsonicResponse(response))
        return {};
    const auto envelope = response.data.value<SubsonicResponse>();
    if (!envelope.isJson)
        return {};
    // A missing key at either level becomes an empty object or an undefined value, so no separate
    // checks are needed.
    const QJsonValue list = envelope.json.value(payloadKey).toObject().value(listKey);
    // A list of one may come as the object alone.
    if (list.isObject())
        return QJsonArray{list};
    // Anything that is not an array gives an empty one here.
    return list.toArray();
}

} // namespace velorin
