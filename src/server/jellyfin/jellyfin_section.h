#pragma once

#include "base/clock.h"
#include "server/config/ms_section.h"

#include <QJsonObject>

namespace velorin {

// One user view of a Jellyfin or Emby server as a library section: key "Id", type
// "CollectionType", title "Name" ("" when absent), not refreshing, scanned at the time of reading.
MSSection parseJellyfinSection(const QJsonObject& view, const Clock& clock = Clock::system());

} // namespace velorin
