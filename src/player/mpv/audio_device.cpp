/*
 * Formats audio devices as text for the log.
 */
#include "player/mpv/audio_device.h"

#include <QStringList>

namespace velorin {

QString describeAudioDevice(const AudioDevice& device)
{
    // Name "x" with description "Speakers" gives "x (Speakers)"; without a description the name
    // stands alone.
    return device.description.isEmpty() ? device.name : device.name + QStringLiteral(" (") + device.description + QLatin1Char(')');
}

QString describeAudioDevices(const QList<AudioDevice>& devices)
{
    // An empty list gives "[]".
    QStringList parts;
    for (const AudioDevice& d : devices)
        parts << describeAudioDevice(d);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace velorin
