/*
 * Ties a back-end's volume to the settings: a volume event makes it compute the effective volume
 * again and apply it.
 */
#include "player/player_backend.h"

#include "player/effective_volume.h"
#include "base/app_events.h"

namespace velorin {

PlayerBackend::PlayerBackend(QueueControl& controller, const PlaybackSettings& settings, bool allowMixing,
                             QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_settings(settings)
    , m_allowMixing(allowMixing)
{
    m_volumeChanged = appEventBus().on<VolumeChangedEvent>(this, [this](const VolumeChangedEvent&) {
        applyVolumeSetting();
    });
}

double PlayerBackend::effectiveVolume() const
{
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    return velorin::effectiveVolume(m_settings.volume(), m_controller.currentItem(), m_settings.replayGain());
}

} // namespace velorin
