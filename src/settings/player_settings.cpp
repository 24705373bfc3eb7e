/*
 * Converts the player record to and from JSON, accepting a number or numeric text for some fields
 * through the lenient helpers and storedVolume. The volume passes through acceptedVolume in both
 * directions, so what is read or written is a finite number from 0 to 1, with kUnreadableVolume
 * standing in where no usable number exists. A ReadError is not caught here and ends the reading
 * of the whole record.
 */
#include "settings/player_settings.h"

#include "model/json_fields.h"
#include "settings/settings_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velorin {
namespace {

// The value's text form parsed as a real: a JSON number or a numeric text.
double lenientReal(const QJsonObject& j, const QString& key, double fallback)
{
    if (jsonfield::isAbsent(j, key))
        return fallback;
    // The QByteArray from toLatin1 lives until the call returns, which keeps the QLatin1String
    // view valid; a view stored in a variable first would dangle.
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
        // Casting drops the fraction, so 2.0 equals 2 and passes, while 2.5 becomes 2, differs and
        // is refused.
        ok = d == double(qint64(d));
        index = qint64(d);
    }
    // Also catches types handled by neither branch, such as a bool or an object, since ok started
    // false.
    if (!ok)
        throw ReadError("\"" + key + "\": expected an integer");
    // Checked before the cast, so the enum cannot hold an index without a constant.
    if (!isValidEnumIndex<DesktopLyricDisplayType>(index))
        throw ReadError("\"" + key + "\": index " + QString::number(index) + " out of range");
    return static_cast<DesktopLyricDisplayType>(index);
}

} // namespace

std::optional<double> PlayerSettings::acceptedVolume(double volume)
{
    // Tested before clamp: NaN compares false with both limits, so clamp would return it
    // unchanged. Infinity is refused too, not cut to 1; 1.7 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(volume))
        return std::nullopt;
    return std::clamp(volume, 0.0, 1.0);
}

double PlayerSettings::storedVolume(const QJsonObject& j)
{
    const QJsonValue value = j.value(QLatin1String("volume"));
    // Absent and null differ: a missing volume gives full, a null takes the NaN path to
    // kUnreadableVolume.
    if (value.isUndefined())
        return 1.0;
    // A null (what a save of a value that was no number leaves) or a value that is no number is
    // no volume the user chose: the player starts at half, not at full.
    const double read = value.isNull() ? std::numeric_limits<double>::quiet_NaN()
                                       : json::realFromText(value, QLatin1String("volume"));
    return acceptedVolume(read).value_or(kUnreadableVolume);
}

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
    // 4294967295 does not fit a 32-bit signed int, so this field is not narrowed with int() as
    // privacyVersion is.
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
    s.volume = storedVolume(j);
    return s;
}

QJsonObject PlayerSettings::toJson() const
{
    // Qt writes a NaN as null in JSON text, so a volume that is not finite is replaced by
    // kUnreadableVolume before it gets there.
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
        {"volume", acceptedVolume(volume).value_or(kUnreadableVolume)},
    };
}

} // namespace velorin
