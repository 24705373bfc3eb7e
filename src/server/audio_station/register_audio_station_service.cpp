/*
 * Ties the Audio Station kind to its client: the answer check is installed, then a factory is
 * registered that builds a new shared service on each call.
 */
#include "server/audio_station/register_audio_station_service.h"

#include "server/audio_station/audio_station_check.h"
#include "server/audio_station/audio_station_service.h"
#include "server/music_service_manager.h"

namespace velorin {

void registerAudioStationService()
{
    installAudioStationAnswerCheck();
    registerMusicServiceFactory(MusicServerType::audioStation, [](ServerConfig& server, HttpClient* httpClient) {
        return std::make_shared<AudioStationService>(server, httpClient);
    });
}

} // namespace velorin
