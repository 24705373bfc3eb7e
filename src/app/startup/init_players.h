#pragma once

#include "player/mpv/local_player.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velorin {

class AudioProxyControl;
class PlayerService;

// What initPlayers builds beyond the service; features that come later plug in here.
struct InitPlayersOptions {
    LocalPlayer::Options local;               // engine options (tests: ao=null)
    // Makes the local player's proxy; none: the program's caching proxy.
    std::function<std::unique_ptr<AudioProxyControl>()> makeProxy;
    // Later steps: the DLNA back-end, the play tracker and the media-session bridge.
    std::function<std::unique_ptr<PlayerBackend>(QueueControl&)> makeDlnaPlayer;
    std::function<void(PlayerService&)> createPlaybackTracker;
    std::function<QCoro::Task<>(PlayerService&)> setUpMediaSession;
};

InitPlayersOptions& initPlayersOptions();

// The local player's options with the program's own hooks where the given ones are empty.
LocalPlayer::Options programLocalPlayerOptions(LocalPlayer::Options options);

// Restores the last queue, creates the back-ends, marks the service ready and starts the
// objects that follow playback. Does nothing once the service is ready.
QCoro::Task<> initPlayers(PlayerService& service, InitPlayersOptions options);
QCoro::Task<> initPlayers();

} // namespace velorin
