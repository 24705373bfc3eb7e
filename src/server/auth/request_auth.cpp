/*
 * Turns stored credentials into what each server kind expects: headers, a query, or the fields of
 * a sign-in body. The kind selects the builder, and the client's identity comes from the
 * configuration reached through the credentials' server. renewRequestAuthentication calls
 * authHeaders and authQuery again and swaps their results into an existing request, so a repeat is
 * signed by the same rules as a first attempt. The fields from loginBody are encoded separately,
 * as JSON or as a form.
 */
#include "server/auth/request_auth.h"

#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/music_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <stdexcept>
#include <utility>

namespace velorin {

namespace {

// Checks both links, credentials to server and server to configuration, so callers can use the
// result without a null test. The reference points into the server's configuration and must not
// outlive it.
const MusicServiceConfig& configurationOf(const ServerCredentials& credentials)
{
    if (!credentials.server || !credentials.server->configuration())
        throw std::logic_error("credentials without a configured server");
    return *credentials.server->configuration();
}

// Absent in two cases that callers need not tell apart: there is no Audio Station token, or the
// token has no did.
std::optional<QString> didOf(const ServerCredentials& credentials)
{
    return credentials.audioStationToken ? credentials.audioStationToken->did : std::nullopt;
}

} // namespace

ClientIdentity clientIdentityOf(const MusicServiceConfig& configuration)
{
    // Filled by position: device comes before deviceName, and osVersion is not part of this
    // identity.
    return {configuration.deviceId, configuration.clientName, configuration.clientVersion, configuration.device,
            configuration.deviceName};
}

HeaderList authHeaders(const ServerCredentials& credentials, MusicServerType kind)
{
    // Built before the switch, so credentials without a configured server throw even for Subsonic,
    // which then returns no headers.
    const ClientIdentity client = clientIdentityOf(configurationOf(credentials));
    switch (kind) {
    case MusicServerType::subsonic:
        return {};
    case MusicServerType::navidrome:
        // Without a token there is nothing to send; the empty list is a normal result, not an
        // error.
        if (!credentials.navidromeToken)
            return {};
        return navidromeHeaders(credentials.navidromeToken->token, credentials.navidromeToken->id);
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        // Jellyfin and Emby share one builder; the last argument is true only for Emby.
        return mediaBrowserHeaders(client, credentials.token, kind == MusicServerType::emby);
    case MusicServerType::audioStation:
        return audioStationHeaders(credentials.cookies, didOf(credentials));
    case MusicServerType::plex:
        return plexHeaders(client, credentials.token);
    }
    return {};
}

QueryItems authQuery(const ServerCredentials& credentials, MusicServerType kind)
{
    // Read for each kind, so this too throws without a configured server, even where the result is
    // empty.
    const QString clientName = configurationOf(credentials).clientName;
    switch (kind) {
    case MusicServerType::subsonic:
        return subsonicAuthQuery(credentials.username, credentials.password, clientName, credentials.legacyAuth);
    case MusicServerType::navidrome: {
        // A missing token is passed on as an empty optional rather than returning early, so
        // navidromeAuthQuery still receives the client name.
        std::optional<NavidromeQueryAuth> token;
        if (credentials.navidromeToken)
            token = NavidromeQueryAuth{credentials.navidromeToken->username, credentials.navidromeToken->subsonicToken,
                                       credentials.navidromeToken->subsonicSalt};
        return navidromeAuthQuery(token, clientName);
    }
    default:
        return {};
    }
}

FieldList loginBody(const ServerCredentials& credentials, MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
        return subsonicLoginBody(credentials.username, credentials.password);
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return mediaBrowserLoginBody(credentials.username, credentials.password);
    case MusicServerType::audioStation:
        // The only case that needs the server's configuration, for the device name; the others
        // work from the credentials alone.
        return audioStationLoginBody({credentials.username, credentials.password, credentials.token,
                                      configurationOf(credentials).deviceName, credentials.otpCode,
                                      didOf(credentials)});
    case MusicServerType::plex:
        return plexLoginBody(credentials.username, credentials.password, credentials.otpCode);
    }
    return {};
}

std::optional<HeaderList> currentAuthHeaders(const MusicService& client)
{
    // a removed server's headers go nowhere any more
    if (client.kind() == MusicServerType::plex || !client.server().configuration())
        return std::nullopt;
    // Comes after the configuration check because authHeaders throws for a server that has none,
    // whereas this function answers with nullopt.
    const auto credentials = currentCredentials(client.server());
    if (!credentials)
        return std::nullopt;
    return authHeaders(*credentials, client.kind());
}

void renewRequestAuthentication(HttpRequestOptions& request, const ServerCredentials& credentials,
                                MusicServerType kind)
{
    for (const auto& [name, value] : authHeaders(credentials, kind))
        setHeader(request.headers, name, value);

    // Signed once and used for both the key names and the replacement, so the inserted items
    // belong to one signature.
    const QueryItems fresh = authQuery(credentials, kind);
    if (fresh.isEmpty())
        return;
    // Only a query that was signed gets a new signature (Navidrome's native calls carry none).
    QSet<QString> authKeys{QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("p")};
    // The three fixed names cover a request signed in the other Subsonic style, with a password p
    // then and a token t and salt s now, or the reverse. Without them a leftover p would stay
    // beside the new t and s.
    for (const auto& item : fresh)
        authKeys.insert(item.first);
    const bool signedQuery = std::any_of(request.query.begin(), request.query.end(),
                                         [&](const auto& item) { return authKeys.contains(item.first); });
    if (!signedQuery)
        return;
    // In the old block's place: the operation's own parameters keep their order around it.
    QueryItems renewed;
    bool placed = false;
    // If fresh has the keys u, t and s, a query id, u, t, s, size becomes id, the whole fresh
    // block, size. The exchange returns false only at the first old auth item, which brings the
    // block in; the later ones are dropped.
    for (const auto& item : request.query) {
        if (!authKeys.contains(item.first))
            renewed.append(item);
        else if (!std::exchange(placed, true))
            renewed.append(fresh);
    }
    request.query = std::move(renewed);
}

QByteArray toJsonBody(const FieldList& fields)
{
    QJsonObject object;
    // A JSON object holds one value per key, so when a key occurs twice the later field wins.
    for (const auto& [key, value] : fields)
        object.insert(key, QJsonValue::fromVariant(value));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray toFormBody(const FieldList& fields)
{
    QByteArray body;
    // Fields keep their order and repeated keys are all written: a = true and b = 7 give
    // "a=true&b=7". Key and value are encoded separately, so an & or = inside them cannot be taken
    // for a separator.
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        const QString text = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                               : value.toString();
        body += encodeQueryComponent(key) + '=' + encodeQueryComponent(text);
    }
    return body;
}

} // namespace velorin
