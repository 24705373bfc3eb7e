#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace velorin {

// One libmpv output device, as listed in "audio-device-list".
struct AudioDevice {
    QString name;
    QString description;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

// Posted on appEventBus whenever libmpv's device list changes.
struct AudioDevicesChangedEvent {
    QList<AudioDevice> devices;
};

// Posted on appEventBus whenever libmpv switches its current output device.
struct AudioDeviceChangedEvent {
    AudioDevice device;
};

// The device list as it is logged: "name (description)" entries joined with ", ".
QString describeAudioDevices(const QList<AudioDevice>& devices);
QString describeAudioDevice(const AudioDevice& device);

} // namespace velorin

Q_DECLARE_METATYPE(velorin::AudioDevice)
