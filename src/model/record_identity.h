#pragma once

#include <QString>

namespace velorin {

// A new record with its identity fields set; readers start every record from it.
template <typename R>
R recordWithIdentity(const QString& serverType, const QString& serverId, const QString& sectionId)
{
    R record;
    record.serverType = serverType;
    record.serverId = serverId;
    record.sectionId = sectionId;
    return record;
}

} // namespace velorin
