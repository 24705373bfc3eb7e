#pragma once

#include <QString>

namespace velorin {

// What the URL viewer shows, copies and encodes: the address without a password in its user
// part, so a line typed as "http://user:secret@host/" never puts the secret on screen.
QString urlViewerText(const QString& url);

} // namespace velorin
