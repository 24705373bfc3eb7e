/*
 * Maps the network, transcoding and download choices to and from a JSON object. The reader and the
 * writer each spell out the keys, so a renamed key has to change in both.
 */
#include "settings/transform_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

TransformSettings TransformSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    TransformSettings s;
    s.forceOfflineMode = boolean(j, "forceOfflineMode", false);
    s.allowMobileStream = boolean(j, "allowMobileStream", false);
    s.ngOnlineAudioQuality = enumValue(j, "ngOnlineAudioQuality", AudioQuality::standard);
    s.wifiOnlineAudioQuality = enumValue(j, "wifiOnlineAudioQuality", AudioQuality::origin);
    s.transcodeFormats = enumValue(j, "transcodeFormats", AudioFormat::mp3);
    s.saveWhenStreaming = boolean(j, "saveWhenStreaming", true);
    // An absent or null list becomes an empty one here. A default record holds none, is written as
    // null and comes back as a list with no entries, so none and empty cannot be told apart after
    // a reload.
    s.autoDownloadSongTypes = optionalTextList(j, "autoDownloadSongTypes").value_or(QStringList());
    s.autoDownloadAudioQuality = enumValue(j, "autoDownloadAudioQuality", AudioQuality::origin);
    s.downloadLimit = int(integer(j, "downloadLimit", 2));
    s.lastDownloadAudioQuality = enumValue(j, "lastDownloadAudioQuality", AudioQuality::origin);
    s.lastDownloadPath = optionalText(j, "lastDownloadPath");
    return s;
}

QJsonObject TransformSettings::toJson() const
{
    using jsonfield::orNull;
    // The enumerations are stored as indexes, so inserting an enumerator before an existing one
    // would change what saved records mean.
    return {
        {"forceOfflineMode", forceOfflineMode},
        {"allowMobileStream", allowMobileStream},
        {"ngOnlineAudioQuality", enumIndex(ngOnlineAudioQuality)},
        {"wifiOnlineAudioQuality", enumIndex(wifiOnlineAudioQuality)},
        {"transcodeFormats", enumIndex(transcodeFormats)},
        {"saveWhenStreaming", saveWhenStreaming},
        {"autoDownloadSongTypes", orNull(autoDownloadSongTypes)},
        {"autoDownloadAudioQuality", enumIndex(autoDownloadAudioQuality)},
        {"downloadLimit", downloadLimit},
        {"lastDownloadAudioQuality", enumIndex(lastDownloadAudioQuality)},
        {"lastDownloadPath", orNull(lastDownloadPath)},
    };
}

} // namespace velorin
