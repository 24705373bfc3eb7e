/*
 * Converts a library section to and from JSON under the same five keys. Reading uses the required
 * readers throughout, so no key has a default here.
 */
#include "server/config/ms_section.h"

#include "settings/settings_fields.h"

namespace velorin {

MSSection MSSection::fromJson(const QJsonObject& j)
{
    using namespace jsonfield;
    return MSSection{requiredText(j, "key"), requiredText(j, "type"), requiredText(j, "title"),
                     requiredBoolean(j, "refreshing"), requiredTime(j, "scannedAt")};
}

QJsonObject MSSection::toJson() const
{
    return {{"key", key}, {"type", type}, {"title", title}, {"refreshing", refreshing},
            {"scannedAt", jsonfield::timeValue(scannedAt)}};
}

} // namespace velorin
