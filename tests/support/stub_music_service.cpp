#include "support/stub_music_service.h"

namespace velorin::test {

StubMusicService::StubMusicService(MusicServerType kind, ServerConfig& server, HttpClient* httpClient)
    : MusicService(server, httpClient), m_kind(kind)
{
}

// Out of line so the vtable lives in one place.
StubMusicService::~StubMusicService() = default;

std::shared_ptr<MusicService> makeStubSubsonic(ServerConfig& server, HttpClient* httpClient)
{
    return std::make_shared<StubMusicService>(MusicServerType::subsonic, server, httpClient);
}

} // namespace velorin::test
