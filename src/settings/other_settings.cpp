/*
 * Converts the debug switch to and from JSON in three states: on, off and unset, written as null.
 */
#include "settings/other_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

OtherSettings OtherSettings::fromJson(const QJsonObject& j)
{
    OtherSettings s;
    s.debugMode = jsonfield::optionalBoolean(j, "debugMode");
    return s;
}

QJsonObject OtherSettings::toJson() const
{
    return {{"debugMode", jsonfield::orNull(debugMode)}};
}

} // namespace velorin
