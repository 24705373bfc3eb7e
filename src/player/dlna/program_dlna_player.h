#pragma once

#include <memory>

namespace velorin {

class PlayerBackend;
class QueueControl;

// The program's DLNA back-end: the control point on the LAN, and casts that go through the
// cast gateway so no renderer sees a server's credentials.
std::unique_ptr<PlayerBackend> makeProgramDlnaPlayer(QueueControl& controller);

} // namespace velorin
