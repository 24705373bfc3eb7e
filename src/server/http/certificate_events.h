#pragma once

#include <QString>

namespace velorin {

// A server whose certificate the user trusted (pinned) presented another one, and the
// connection was refused.
struct PinnedCertificateChangedEvent {
    QString origin;  // "https://host:port"
    QString sha256;  // the new certificate's fingerprint, as certificateSha256 writes it
};

} // namespace velorin
