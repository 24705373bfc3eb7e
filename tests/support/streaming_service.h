#pragma once

#include "support/stub_music_service.h"

namespace velorin::test {

// A Subsonic-like client whose stream URL points at its server's current host and carries
// credentials in the query, as a real kind's does.
class StreamingService : public StubMusicService {
public:
    using StubMusicService::StubMusicService;
    QString streamUrl(const QString& songId, AudioFormat, const std::optional<QString>&, AudioQuality) override;
};

} // namespace velorin::test
