#pragma once

class QProcess;

namespace velorin::bench {

// Ends the program the way a session's end does (SIGTERM), then by force when it has not gone
// within 15 s.
void stopProgram(QProcess& program);

} // namespace velorin::bench
