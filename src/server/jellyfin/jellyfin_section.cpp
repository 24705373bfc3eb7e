/*
 * Reads one library view into a section: an absent field becomes an empty string, and the scan
 * time comes from the clock passed in, not from the reply.
 */
#include "server/jellyfin/jellyfin_section.h"

#include "model/json_fields.h"

namespace velorin {

MSSection parseJellyfinSection(const QJsonObject& view, const Clock& clock)
{
    MSSection section;
    section.key = json::optText(view, QLatin1String("Id")).value_or(QString());
    section.type = json::optText(view, QLatin1String("CollectionType")).value_or(QString());
    section.title = json::optText(view, QLatin1String("Name")).value_or(QString());
    section.refreshing = false;
    section.scannedAt = clock.now();
    return section;
}

} // namespace velorin
