/*
 * Converts a Plex server resource and its connections between JSON and memory. Reading takes each
 * field by its key and then builds the connections one by one through make(), which also derives
 * the url. Writing uses the same keys, so a new stored field has to be added in both directions or
 * it is lost on the next save.
 */
#include "server/config/plex_resource.h"

#include <QJsonArray>

namespace velorin {

PlexConnection PlexConnection::make(QString protocol, QString address, int port, QString uri, bool local,
                                    bool relay, bool ipv6)
{
    // Aggregate initialisation goes by position, so the order here must match the declaration of
    // the struct. The empty braces hold the place of url, which is filled in below.
    PlexConnection c{std::move(protocol), std::move(address), port, std::move(uri), {}, local, relay, ipv6};
    // Uses c.address and not the parameter, which has been moved from by now. Address "nas" with
    // port 8080 gives "nas:8080" after the scheme.
    c.url = QStringLiteral("http://") + c.address + u':' + QString::number(c.port);
    return c;
}

PlexConnection PlexConnection::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    // Goes through make() so that a connection read from JSON gets its url too.
    return make(requiredText(j, "protocol"), requiredText(j, "address"), int(requiredInteger(j, "port")),
                requiredText(j, "uri"), requiredBoolean(j, "local"), requiredBoolean(j, "relay"),
                requiredBoolean(j, "ipv6"));
}

QJsonObject PlexConnection::toJson() const
{
    // The url is left out because make() derives it again on reading.
    return {{"protocol", protocol}, {"address", address}, {"port", port}, {"uri", uri},
            {"local", local}, {"relay", relay}, {"ipv6", ipv6}};
}

PlexResource PlexResource::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    PlexResource r;
    r.accessToken = requiredSecret(j, "accessToken");
    r.relay = requiredBoolean(j, "relay");
    r.owned = requiredBoolean(j, "owned");
    r.clientIdentifier = requiredText(j, "clientIdentifier");
    r.name = requiredText(j, "name");
    r.sourceTitle = requiredText(j, "sourceTitle");
    r.provides = requiredText(j, "provides");
    r.createdAt = requiredTime(j, "createdAt");
    r.device = requiredText(j, "device");
    r.product = requiredText(j, "product");
    r.productVersion = requiredText(j, "productVersion");
    r.platform = requiredText(j, "platform");
    r.platformVersion = requiredText(j, "platformVersion");
    r.httpsRequired = requiredBoolean(j, "httpsRequired");
    r.lastSeenAt = requiredTime(j, "lastSeenAt");
    r.ownerId = requiredText(j, "ownerId");
    r.home = requiredBoolean(j, "home");
    r.presence = requiredBoolean(j, "presence");
    r.dnsRebindingProtection = requiredBoolean(j, "dnsRebindingProtection");
    r.natLoopbackSupported = requiredBoolean(j, "natLoopbackSupported");
    r.publicAddressMatches = requiredBoolean(j, "publicAddressMatches");
    // A resource without a list of connections is valid and gets an empty one.
    for (const QJsonValue& c : optionalArray(j, "connections").value_or(QJsonArray())) {
        // One entry of another kind ends the reading of the whole resource; entries are not
        // skipped.
        if (!c.isObject())
            throw ReadError(QStringLiteral("\"connections\": expected objects"));
        r.connections << PlexConnection::fromJson(c.toObject());
    }
    return r;
}

QJsonObject PlexResource::toJson(JsonForm form) const
{
    QJsonArray list;
    for (const PlexConnection& c : connections)
        list << c.toJson();
    // Only the access token depends on the form.
    return {
        {"accessToken", jsonfield::secretValue(accessToken, form)},
        {"relay", relay},
        {"owned", owned},
        {"clientIdentifier", clientIdentifier},
        {"name", name},
        {"sourceTitle", sourceTitle},
        {"provides", provides},
        {"createdAt", jsonfield::timeValue(createdAt)},
        {"device", device},
        {"product", product},
        {"productVersion", productVersion},
        {"platform", platform},
        {"platformVersion", platformVersion},
        {"httpsRequired", httpsRequired},
        {"lastSeenAt", jsonfield::timeValue(lastSeenAt)},
        {"ownerId", ownerId},
        {"home", home},
        {"presence", presence},
        {"dnsRebindingProtection", dnsRebindingProtection},
        {"natLoopbackSupported", natLoopbackSupported},
        {"publicAddressMatches", publicAddressMatches},
        {"connections", list},
    };
}

} // namespace velorin
