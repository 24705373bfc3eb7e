#pragma once

namespace velorin {

// Makes AudioStationService the client of its kind (serviceFor) and installs its answer check
// in the shared interceptor chain. Called once at start-up, before the configuration is loaded.
void registerAudioStationService();

} // namespace velorin
