#pragma once

namespace velorin {

// The profile holds credentials, listening history and cached audio: its folders (the
// application-support and the temporary folder) are the user's alone (0700), and every file
// the process creates from here on is too (a umask of 077, so 0600).
void makeProfilePrivate();

} // namespace velorin
