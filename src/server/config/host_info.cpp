/*
 * Reads and writes one server address as JSON; the url is required, while canModify defaults to
 * true.
 */
#include "server/config/host_info.h"

#include "settings/settings_fields.h"

namespace velorin {

HostInfo HostInfo::fromJson(const QJsonObject& j)
{
    return HostInfo{jsonfield::requiredText(j, "url"), jsonfield::boolean(j, "canModify", true)};
}

QJsonObject HostInfo::toJson() const
{
    return {{"url", url}, {"canModify", canModify}};
}

} // namespace velorin
