#pragma once

#include <QVariantMap>

namespace velorin {

class MusicService;

// The request extras of Emby's playlist and item edits: the kind alone, without a re-login,
// so a 401 on them reaches the caller unchanged. Like every request extra it carries no
// password, login body or credential header.
QVariantMap embyCredentialPayload(const MusicService& client);

} // namespace velorin
