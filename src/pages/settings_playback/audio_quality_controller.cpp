/*
 * Offers the streaming quality and the transcode format as menu rows and stores the choice in the
 * shared transform settings. The rows are rebuilt at each read from those settings, so a setter
 * only has to change the value and emit changed(). The formats shown also depend on the current
 * server's type, through transcodeFormatsFor().
 */
#include "audio_quality_controller.h"

#include "database/sql_filters.h"
#include "pages/common/page_helpers.h"
#include "pages/settings/settings_texts.h"
#include "settings/global_settings.h"

namespace velorin {

QVariantMap AudioQualityController::texts()
{
    return settingsTexts({
        {"title", "Online Music Quality", "在线音乐音质"},
        {"wifi", "Wifi network Audio Quality", "Wi-Fi 网络下播放音质"},
        {"transcode", "Transcode Format", "转码格式"},
    });
}

// A stored quality that is not among the offered ones leaves every row unmarked.
QVariantList AudioQualityController::qualities() const
{
    QVariantList rows;
    const AudioQuality current = GlobalSettings::instance().transform.wifiOnlineAudioQuality;
    for (AudioQuality quality : offeredQualities())
        rows << QVariantMap{{QStringLiteral("label"), qualityLabel(quality)},
                            {QStringLiteral("value"), int(quality)},
                            {QStringLiteral("current"), quality == current}};
    return rows;
}

// MP3 is offered for every kind. "navidrome" gives mp3, opus, aac; "audioStation" and "plex" give
// mp3 alone; other kinds, an unknown or empty one included, give mp3 and aac.
QList<int> transcodeFormatsFor(const QString& kind)
{
    QList<int> formats{int(AudioFormat::mp3)};
    if (kind == QLatin1String("navidrome"))
        formats << int(AudioFormat::opus);
    if (kind != QLatin1String("audioStation") && kind != QLatin1String("plex"))
        formats << int(AudioFormat::aac);
    return formats;
}

// The stored format is not adjusted to the server: with opus stored and a "plex" server, the
// single MP3 row appears unmarked. Only the AAC row has a "note" key, so the page must cope with
// rows that lack it.
QVariantList AudioQualityController::formats() const
{
    QVariantList rows;
    const AudioFormat current = GlobalSettings::instance().transform.transcodeFormats;
    for (int format : transcodeFormatsFor(currentServerType())) {
        QVariantMap row{{QStringLiteral("value"), format}, {QStringLiteral("current"), format == int(current)}};
        switch (AudioFormat(format)) {
        case AudioFormat::opus: row.insert(QStringLiteral("label"), QStringLiteral("OPUS")); break;
        case AudioFormat::aac:
            row.insert(QStringLiteral("label"), QStringLiteral("AAC"));
            row.insert(QStringLiteral("note"), settingsText("The AAC format may require additional server configuration to play properly.",
                                                            "AAC 格式可能需要服务端添加配置才能正常播放。"));
            break;
        default: row.insert(QStringLiteral("label"), QStringLiteral("MP3")); break;
        }
        rows << row;
    }
    return rows;
}

void AudioQualityController::chooseQuality(int quality)
{
    // The number is cast only to look it up; one that is not offered is ignored and never reaches
    // the settings.
    if (!offeredQualities().contains(AudioQuality(quality)))
        return;
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.wifiOnlineAudioQuality = AudioQuality(quality);
    // Bindings read the value from memory, which is already updated, so announcing it before the
    // save shows the right row.
    emit changed();
    settings.saveTransformSettings();
}

void AudioQualityController::chooseFormat(int format)
{
    // Checks against the three known formats and not against the current server's list, which
    // formats() applies when it builds the menu.
    if (format != int(AudioFormat::mp3) && format != int(AudioFormat::opus) && format != int(AudioFormat::aac))
        return;
    GlobalSettings& settings = GlobalSettings::instance();
    settings.transform.transcodeFormats = AudioFormat(format);
    emit changed();
    settings.saveTransformSettings();
}

} // namespace velorin
