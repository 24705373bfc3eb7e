#pragma once

namespace velorin {

// Where the server-setup and library pages' QML lives: the sign-in page shown over the main
// window, the library pages, the connection lines and the URL viewer.
void registerServerSetupPages();

} // namespace velorin
