/*
 * Converts the optional window width and height to and from JSON; an unset side is written as null
 * and read back as none.
 */
#include "settings/window_frame_settings.h"

#include "settings/settings_fields.h"

namespace velorin {

WindowFrameSettings WindowFrameSettings::fromJson(const QJsonObject& j)
{
    WindowFrameSettings s;
    s.width = jsonfield::optionalReal(j, "width");
    s.height = jsonfield::optionalReal(j, "height");
    return s;
}

QJsonObject WindowFrameSettings::toJson() const
{
    return {{"width", jsonfield::orNull(width)}, {"height", jsonfield::orNull(height)}};
}

} // namespace velorin
