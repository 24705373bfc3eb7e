/*
 * Builds the extras from the Emby kind alone; the service passed in is not read.
 */
#include "server/jellyfin/emby_credential_payload.h"

#include "server/auth/request_extra.h"
#include "server/music_service.h"

namespace velorin {

QVariantMap embyCredentialPayload(const MusicService&) { return makeRequestExtra(MusicServerType::emby); }

} // namespace velorin
