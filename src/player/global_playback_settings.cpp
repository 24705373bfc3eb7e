/*
 * Answers the player's questions from the global settings at the moment of each call, and builds
 * the file test used while offline.
 */
#include "player/global_playback_settings.h"

#include "base/network_state.h"
#include "settings/global_settings.h"

#include <QFileInfo>

namespace velorin {

double GlobalPlaybackSettings::volume() const
{
    return GlobalSettings::instance().player.volume;
}

ReplayGainChoice GlobalPlaybackSettings::replayGain() const
{
    const ReplayGainSettings& s = GlobalSettings::instance().replayGain;
    return {s.enable, s.preferAlbumGain, s.preAmplification};
}

bool GlobalPlaybackSettings::stopWhenSongFinished() const
{
    return GlobalSettings::instance().player.stopWhenSongFinished;
}

OfflineAvailability offlineAvailability()
{
    // The mode is looked at only here: a test already handed out goes on checking files after the
    // mode changes.
    if (!NetworkState::instance().offlineMode())
        return {};
    return [](const QueueItem& item) { return QFileInfo::exists(item.cachedAudioPath()); };
}

} // namespace velorin
