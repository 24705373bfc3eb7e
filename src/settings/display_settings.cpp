/*
 * Converts two one-switch records to and from JSON, with each fallback in fromJson equal to the
 * member's default, so an empty object gives the same record as a default-constructed one.
 */
#include "settings/display_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

DisplaySettings DisplaySettings::fromJson(const QJsonObject& j)
{
    DisplaySettings s;
    s.autoWakeScreen = jsonfield::boolean(j, "autoWakeScreen", true);
    return s;
}

QJsonObject DisplaySettings::toJson() const
{
    return {{"autoWakeScreen", autoWakeScreen}};
}

PermissionSettings PermissionSettings::fromJson(const QJsonObject& j)
{
    PermissionSettings s;
    s.localNetwork = jsonfield::boolean(j, "localNetwork", false);
    return s;
}

QJsonObject PermissionSettings::toJson() const
{
    return {{"localNetwork", localNetwork}};
}

} // namespace velorin
