/*
 * Keeps the last known playing flag, seeded from the active player if there is one and then
 * updated by the player's signal.
 */
#include "app/models/playing_state_model.h"

#include "player/player_service.h"

namespace velorin {

PlayingStateModel::PlayingStateModel(PlayerService& player, QObject* parent) : QObject(parent)
{
    if (const PlayerBackend* active = player.activePlayer())
        m_playing = active->isPlaying();
    connect(&player, &PlayerService::playingChanged, this, [this](bool playing) {
        // A repeat of the same value raises no change.
        if (playing == m_playing)
            return;
        m_playing = playing;
        emit changed();
    });
}

} // namespace velorin
