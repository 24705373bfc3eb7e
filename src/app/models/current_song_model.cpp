/*
 * Mirrors the player's current item and the bus's device reports into three optionals, raising the
 * same signal whichever of them is updated.
 */
#include "app/models/current_song_model.h"

#include "player/player_service.h"

namespace velorin {

CurrentSongModel::CurrentSongModel(PlayerService& player, EventBus& bus, QObject* parent) : QObject(parent)
{
    // The signal brings only later changes, so an item that is already current is read here;
    // without a controller it stays empty.
    if (const QueueControl* controller = player.queueController())
        m_currentItem = controller->currentItem();
    connect(&player, &PlayerService::currentItemChanged, this, [this](const std::optional<QueueItem>& item) {
        m_currentItem = item;
        emit changed();
    });
    m_device = bus.on<AudioDeviceChangedEvent>(this, [this](const AudioDeviceChangedEvent& e) {
        m_outputDevice = e.device;
        emit changed();
    });
    m_devices = bus.on<AudioDevicesChangedEvent>(this, [this](const AudioDevicesChangedEvent& e) {
        m_outputDevices = e.devices;
        emit changed();
    });
}

} // namespace velorin
