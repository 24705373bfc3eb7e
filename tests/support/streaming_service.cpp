#include "support/streaming_service.h"

namespace velorin::test {

QString StreamingService::streamUrl(const QString& songId, AudioFormat, const std::optional<QString>&, AudioQuality)
{
    return currentBaseUrl() + QStringLiteral("rest/stream?id=") + songId + QStringLiteral("&u=ann&t=secret-token&s=salt");
}

} // namespace velorin::test
