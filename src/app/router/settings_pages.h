#pragma once

namespace velorin {

// Where the settings pages live in the QML module, by their route-page names.
void registerSettingsPages();

} // namespace velorin
