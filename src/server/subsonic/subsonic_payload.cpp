#include "server/subsonic/subsonic_payload.h"

#include "model/subsonic_readers.h"
#include "server/errors/answer_checks.h"

namespace velorin {

bool isSubsonicResponse(const HttpResponse& response)
{
    return response.data.metaType() == QMetaType::fromType<SubsonicResponse>();
}

std::optional<XmlNode> subsonicPayload(const HttpResponse& response)
{
    if (!isSubsonicResponse(response))
        return std::nullopt;
    return response.data.value<SubsonicResponse>().body;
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
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

std::vector<const XmlNode*> childElementsNamed(const XmlNode& element, QLatin1String localName)
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : childElements(element))
        if (xmlLocalName(child.name) == localName)
            found.push_back(&child);
    return found;
}

Song readSubsonicSong(const XmlNode& element, const QString& serverId)
{
    Song song = parseSubsonicSong(element, serverId);
    if (!song.coverArtId)
        song.coverArtId = element.attribute(u"coverArt");
    return song;
}

} // namespace velorin
