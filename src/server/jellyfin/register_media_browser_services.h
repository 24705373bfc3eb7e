#pragma once

namespace velorin {

// Makes JellyfinService and EmbyService the clients of their kinds (serviceFor).
void registerMediaBrowserServices();

} // namespace velorin
