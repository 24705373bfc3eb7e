/*
 * Turns the XML of an account's resource list and of a server's section list into records, then
 * picks the chosen resource and ranks the addresses it can be reached at. The readers are plain
 * functions without shared state: the clock comes in as an argument and fills dates that the XML
 * does not supply. Candidates are built in two steps, first sorted into buckets by network
 * position and scheme, then joined in order of preference.
 */
#include "server/plex/plex_resources.h"

#include "model/date_helpers.h"
#include "model/plex/plex_attributes.h"

namespace velorin {

namespace {

using namespace plexattr;

// Falls back to the clock when the attribute yields no date, so the record's date is never null
// for want of one; a fixed clock makes the result repeatable.
QDateTime isoOrNow(const XmlNode& e, const char* name, const Clock& clock)
{
    const auto parsed = parseDateTimeOrNull(optional(e, name));
    return parsed ? *parsed : clock.now();
}

} // namespace

PlexConnection parsePlexConnection(const XmlNode& e)
{
    return PlexConnection::make(text(e, "protocol"), text(e, "address"), int(integer(e, "port", "0")), text(e, "uri"),
                                flag(e, "local"), flag(e, "relay"), flag(e, "IPv6"));
}

PlexResource parsePlexResource(const XmlNode& e, const Clock& clock)
{
    PlexResource r;
    r.accessToken = text(e, "accessToken");
    r.relay = flag(e, "relay");
    r.owned = flag(e, "owned");
    r.clientIdentifier = text(e, "clientIdentifier");
    r.name = text(e, "name");
    r.sourceTitle = text(e, "sourceTitle");
    r.provides = text(e, "provides");
    r.createdAt = isoOrNow(e, "createdAt", clock);
    r.device = text(e, "device");
    r.product = text(e, "product");
    r.productVersion = text(e, "productVersion");
    r.platform = text(e, "platform");
    r.platformVersion = text(e, "platformVersion");
    r.httpsRequired = flag(e, "httpsRequired");
    r.lastSeenAt = isoOrNow(e, "lastSeenAt", clock);
    r.ownerId = text(e, "ownerId");
    r.home = flag(e, "home");
    r.presence = flag(e, "presence");
    r.dnsRebindingProtection = flag(e, "dnsRebindingProtection");
    r.natLoopbackSupported = flag(e, "natLoopbackSupported");
    r.publicAddressMatches = flag(e, "publicAddressMatches");
    // A resource without child elements keeps an empty connection list, and children after the
    // first are ignored.
    const auto children = childElements(e);
    if (!children.empty())
        for (const XmlNode& connection : childElements(*children.begin()))
            r.connections.append(parsePlexConnection(connection));
    return r;
}

MSSection parsePlexSection(const XmlNode& e, const Clock& clock)
{
    MSSection s;
    s.key = text(e, "key");
    s.type = text(e, "type");
    s.title = text(e, "title");
    s.refreshing = flag(e, "refreshing");
    const auto scanned = epochSecondsToDateTime(optional(e, "scannedAt"));
    s.scannedAt = scanned ? *scanned : clock.now();
    return s;
}

std::optional<PlexResource> selectedPlexResource(const ServerConfig& server)
{
    if (!server.plexResources || !server.selectedPlexResourceName)
        return std::nullopt;
    for (const PlexResource& resource : *server.plexResources)
        if (resource.name == *server.selectedPlexResourceName)
            return resource;
    return std::nullopt;
}

QStringList plexConnectionCandidates(const PlexResource& resource)
{
    // The values index the two arrays below and are also the order of preference, so reordering
    // them changes which address comes first.
    enum Category { local, remote, relay };
    QStringList https[3];
    QStringList http[3];
    for (const PlexConnection& connection : resource.connections) {
        if (!resource.owned && connection.local)
            continue;
        // Relay is tested first: a connection flagged both relay and local counts as relay and so
        // gets no plain http.
        const Category category = connection.relay ? relay : connection.local ? local : remote;
        // Off the local network only an https uri carries the token.
        const bool secure = connection.uri.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        const bool plainAllowed = category == local && !resource.httpsRequired;
        if (!connection.uri.isEmpty() && (secure || plainAllowed))
            https[category].append(connection.uri + QLatin1Char('/'));
        // An owned resource without httpsRequired whose local connection has an https uri yields
        // two entries, the uri and then the url; with httpsRequired only the uri remains.
        if (plainAllowed)
            http[category].append(connection.url + QLatin1Char('/'));
    }
    QStringList candidates;
    for (int category = local; category <= relay; ++category)
        candidates << https[category] << http[category];
    return candidates;
}

} // namespace velorin
