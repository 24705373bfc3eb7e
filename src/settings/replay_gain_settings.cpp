/*
 * Converts the replay-gain choices to and from JSON; reading takes the default for an absent or
 * null key and throws ReadError for a value of the wrong type.
 */
#include "settings/replay_gain_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

ReplayGainSettings ReplayGainSettings::fromJson(const QJsonObject& j)
{
    ReplayGainSettings s;
    s.enable = jsonfield::boolean(j, "enable", false);
    s.preferAlbumGain = jsonfield::boolean(j, "preferAlbumGain", true);
    s.preAmplification = jsonfield::real(j, "preAmplification", 0.0);
    return s;
}

QJsonObject ReplayGainSettings::toJson() const
{
    return {{"enable", enable}, {"preferAlbumGain", preferAlbumGain}, {"preAmplification", preAmplification}};
}

} // namespace velorin
