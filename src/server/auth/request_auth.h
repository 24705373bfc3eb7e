#pragma once

#include "server/auth/auth_parts.h"
#include "server/http/http_request_options.h"
#include "settings/server_enums.h"

#include <optional>

namespace velorin {

class MusicService;
class MusicServiceConfig;
struct ServerCredentials;

// The client identity of a service configuration.
ClientIdentity clientIdentityOf(const MusicServiceConfig& configuration);

// The kind's authentication headers for these credentials. Needs the credentials' server and
// its configuration; credentials that belong to none are a programming error (std::logic_error).
HeaderList authHeaders(const ServerCredentials& credentials, MusicServerType kind);

// The authentication query of Subsonic (fresh salt per call) and Navidrome; other kinds have none.
QueryItems authQuery(const ServerCredentials& credentials, MusicServerType kind);

// The body of the kind's sign-in request, keys in order.
FieldList loginBody(const ServerCredentials& credentials, MusicServerType kind);

// What the player and the cover download send with stream and cover URLs: none for Plex (its
// token travels in the URL), none without current credentials, none for a server that has left
// its configuration.
std::optional<HeaderList> currentAuthHeaders(const MusicService& client);

// Replaces a request's authentication with one built from the credentials as they are now:
// every auth header is set again, and a query that carried the authentication gets a new one
// where the old one stood.
void renewRequestAuthentication(HttpRequestOptions& request, const ServerCredentials& credentials,
                                MusicServerType kind);

// Login bodies on the wire.
QByteArray toJsonBody(const FieldList& fields);
QByteArray toFormBody(const FieldList& fields);

} // namespace velorin
