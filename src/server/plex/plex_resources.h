#pragma once

#include "base/clock.h"
#include "model/xml_node.h"
#include "server/config/ms_section.h"
#include "server/config/plex_resource.h"
#include "server/config/server_config.h"

#include <QStringList>

#include <optional>

namespace velorin {

// Readers of the account service's resource list and of the server's section list. Integer
// attributes ("port", and a section's "scannedAt") that are not decimal throw ReadError.
PlexConnection parsePlexConnection(const XmlNode& element);
// The connections are the children of the resource's first child element, whatever its name.
PlexResource parsePlexResource(const XmlNode& element, const Clock& clock = Clock::system());
MSSection parsePlexSection(const XmlNode& element, const Clock& clock = Clock::system());

// The first resource whose name is the chosen one; absent without resources or a choice.
std::optional<PlexResource> selectedPlexResource(const ServerConfig& server);

// Where to reach a resource, best first, each ending in "/": local, then remote, then relay,
// each with its https `uri` first. The token travels with every request, so plain http is
// offered only for local connections of a resource that does not require https; a shared
// server's local connections are skipped.
QStringList plexConnectionCandidates(const PlexResource& resource);

} // namespace velorin
