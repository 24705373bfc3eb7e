#pragma once

#include "base/event_bus.h"
#include "player/mpv/audio_device.h"
#include "player/queue_item.h"

#include <QObject>

#include <optional>

namespace velorin {

class PlayerService;

// The playing item and the output devices, as the player and the local back-end report them.
class CurrentSongModel : public QObject {
    Q_OBJECT
public:
    CurrentSongModel(PlayerService& player, EventBus& bus, QObject* parent = nullptr);

    const std::optional<QueueItem>& currentItem() const { return m_currentItem; }
    const std::optional<AudioDevice>& outputDevice() const { return m_outputDevice; }
    const std::optional<QList<AudioDevice>>& outputDevices() const { return m_outputDevices; }

signals:
    void changed();

private:
    std::optional<QueueItem> m_currentItem;
    std::optional<AudioDevice> m_outputDevice;
    std::optional<QList<AudioDevice>> m_outputDevices;
    Subscription m_device;
    Subscription m_devices;
};

} // namespace velorin
