/*
 * Decides the quality a song is streamed at and the local file that stands for it. The path lookup
 * probes the disk name by name, and falls back on the quality rule only when it finds nothing.
 */
#include "player/queue_item.h"

#include "cache/file_names.h"
#include "database/cached_file_path.h"
#include "settings/global_settings.h"

#include <QDir>
#include <QFileInfo>

namespace velorin {

AudioQuality QueueItem::streamQuality(const TransformSettings& transform,
                                      std::optional<ConnectivityType> connectivity) const
{
    if (suffix == QLatin1String("m4a"))
        return AudioQuality::origin;
    // Only a known mobile connection takes the mobile setting; unknown connectivity (no value) is
    // treated like wifi.
    const AudioQuality q = connectivity == ConnectivityType::mobile ? transform.ngOnlineAudioQuality
                                                                     : transform.wifiOnlineAudioQuality;
    if (suffix == QLatin1String("ogg") && q == AudioQuality::origin)
        return AudioQuality::high;
    return q;
}

QString QueueItem::cachedAudioPath(const TransformSettings& transform,
                                   std::optional<ConnectivityType> connectivity) const
{
    if (cachedFilePath && !cachedFilePath->isEmpty()) {
        const QString stored = resolveCachedFilePath(*cachedFilePath);
        if (QFileInfo::exists(stored))
            return stored;
    }
    const QDir songs(audioCacheSongsFolder());
    const QString format = enumName(transform.transcodeFormats);
    // The same names the proxy and the cache listing use; a server's odd suffix falls back to the format.
    const QString bySuffix = songs.filePath(cacheFileName(id, suffix, format));
    // When suffix and format are equal both names would be the same, so a second probe is
    // pointless.
    if (QFileInfo::exists(bySuffix) || suffix == format)
        return bySuffix;
    const QString byFormat = songs.filePath(cacheFileName(id, format, format));
    if (QFileInfo::exists(byFormat))
        return byFormat;
    // Nothing is on disk, so the name follows the quality that would be requested: "m4a" always
    // yields its suffix name here, while "ogg" is never asked at origin and yields the format
    // name.
    return streamQuality(transform, connectivity) == AudioQuality::origin ? bySuffix : byFormat;
}

AudioQuality QueueItem::streamQuality() const
{
    return streamQuality(GlobalSettings::instance().transform, NetworkState::instance().lastConnectivity());
}

QString QueueItem::cachedAudioPath() const
{
    return cachedAudioPath(GlobalSettings::instance().transform, NetworkState::instance().lastConnectivity());
}

QString cacheFileStem(const QString& songId)
{
    return encodeCacheId(songId);
}

} // namespace velorin
