/*
 * Translates quality levels and server kinds into numbers and display names; the switches have no
 * default branch, so compilers can warn about an enumerator that is not handled.
 */
#include "settings/server_enums.h"

namespace velorin {

int audioQualityKbps(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin: return 0;
    case AudioQuality::high: return 320;
    case AudioQuality::standard: return 192;
    case AudioQuality::low: return 128;
    case AudioQuality::higher: return 256;
    case AudioQuality::unknown: return 192;
    }
    // Reached only when a number matching no enumerator was cast to the type.
    return 192;
}

std::optional<QString> audioQualityBitsText(AudioQuality quality)
{
    if (quality == AudioQuality::origin)
        return std::nullopt;
    // 320 becomes "320000". `origin` has left above, as its 0 would otherwise turn into a bit rate
    // of "0".
    return QString::number(audioQualityKbps(quality) * 1000);
}

QString serverKindDisplayName(MusicServerType kind)
{
    switch (kind) {
    case MusicServerType::subsonic: return QStringLiteral("Subsonic");
    case MusicServerType::navidrome: return QStringLiteral("Navidrome");
    case MusicServerType::jellyfin: return QStringLiteral("Jellyfin");
    case MusicServerType::emby: return QStringLiteral("Emby");
    case MusicServerType::audioStation: return QStringLiteral("Audio Station");
    case MusicServerType::plex: return QStringLiteral("Plex");
    }
    return {};
}

} // namespace velorin
