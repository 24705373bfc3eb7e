#pragma once

namespace velorin {

// Registers the client factories of the kinds subsonic and navidrome with the service manager.
// Called once at start-up, before the configuration is loaded.
void registerSubsonicFamilyFactories();

} // namespace velorin
