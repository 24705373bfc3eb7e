#pragma once

#include "support/window_driver.h"

#include <QString>

#include <optional>

namespace velorin::test {

// The position in the program's sidebar of the playlist with this name; none while it has none.
std::optional<int> sidebarPlaylistPosition(const QString& name);
// Its visible sidebar entry; null while it has none.
QQuickItem* sidebarPlaylist(const WindowDriver& window, const QString& name);

} // namespace velorin::test
