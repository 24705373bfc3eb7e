#include "settings/player_settings.h"

#include "model/json_fields.h"
#include "settings/settings_fields.h"

namespace velorin {
namespace {

// The value's text form parsed as a real: a JSON number or a numeric text.
double lenientReal(const QJsonObject& j, const QString& key, double fallback)
{
    if (jsonfield::isAbsent(j, key))
        return fallback;
    return json::realFromText(j.value(key), QLatin1String(key.toLatin1()));
}

DesktopLyricDisplayType lenientDisplayType(const QJsonObject& j, const QString& key)
{
    if (jsonfield::isAbsent(j, key))
        return DesktopLyricDisplayType::singleLine;
    const QJsonValue v = j.value(key);
    bool ok = false;
    qint64 index = 0;
    if (v.isString()) {
        index = v.toString().trimmed().toLongLong(&ok);
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        ok = d == double(qint64(d));
        index = qint64(d);
    }
    if (!ok)
        throw ReadError("\"" + key + "\": expected an integer");
    if (!isValidEnumIndex<DesktopLyricDisplayType>(index))
        throw ReadError("\"" + key + "\": index " + QString::number(index) + " out of range");
    return static_cast<DesktopLyricDisplayType>(index);
}

} // namespace

PlayerSettings PlayerSettings::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    PlayerSettings s;
    s.enableLockLyric = boolean(j, "enableLockLyric", false);
    s.enableStatusBarLyric = boolean(j, "enableStatusBarLyric", false);
    s.enableDesktopLyric = boolean(j, "enableDesktopLyric", false);
    s.desktopLyricDisplayType = lenientDisplayType(j, "desktopLyricDisplayType");
    s.desktopLyricOffset = lenientReal(j, "desktopLyricOffset", 20.0);
    s.desktopLyricTextSize = lenientReal(j, "desktopLyricTextSize", 14.0);
    s.desktopLyricTextColor = integer(j, "desktopLyricTextColor", 4294967295);
    s.desktopLyricOpacity = lenientReal(j, "desktopLyricOpacity", 1.0);
    s.enableSystemStatusBarLyric = boolean(j, "enableSystemStatusBarLyric", false);
    s.showAllSongList = boolean(j, "showAllSongList", false);
    s.privacyVersion = int(integer(j, "privacyVersion", 1));
    s.stopWhenSongFinished = boolean(j, "stopWhenSongFinished", false);
    s.autoPlayOnStart = boolean(j, "autoPlayOnStart", false);
    s.macStatusBarWidth = int(integer(j, "macStatusBarWidth", 300));
    s.longAudioMinDuration = int(integer(j, "longAudioMinDuration", 7));
    s.excludeLongAudio = boolean(j, "excludeLongAudio", false);
    s.saveLongAudioProgress = boolean(j, "saveLongAudioProgress", false);
    s.volume = lenientReal(j, "volume", 1.0);
    return s;
}

QJsonObject PlayerSettings::toJson() const
{
    return {
        {"enableLockLyric", enableLockLyric},
        {"enableStatusBarLyric", enableStatusBarLyric},
        {"enableDesktopLyric", enableDesktopLyric},
        {"desktopLyricDisplayType", enumIndex(desktopLyricDisplayType)},
        {"desktopLyricOffset", desktopLyricOffset},
        {"desktopLyricTextSize", desktopLyricTextSize},
        {"desktopLyricTextColor", desktopLyricTextColor},
        {"desktopLyricOpacity", desktopLyricOpacity},
        {"enableSystemStatusBarLyric", enableSystemStatusBarLyric},
        {"showAllSongList", showAllSongList},
        {"privacyVersion", privacyVersion},
        {"stopWhenSongFinished", stopWhenSongFinished},
        {"autoPlayOnStart", autoPlayOnStart},
        {"macStatusBarWidth", macStatusBarWidth},
        {"longAudioMinDuration", longAudioMinDuration},
        {"excludeLongAudio", excludeLongAudio},
        {"saveLongAudioProgress", saveLongAudioProgress},
        {"volume", volume},
    };
}

} // namespace velorin
