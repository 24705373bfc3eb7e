#pragma once

#include "support/window_driver.h"

#include <QString>

namespace velorin::test {

// The visible sidebar entry of the program's playlist with this name; null while it has none.
QQuickItem* sidebarPlaylist(const WindowDriver& window, const QString& name);

} // namespace velorin::test
