/*
 * Keeps one change mark per server and section in the preference store and compares it with the
 * mark the server gives now.
 */
#include "server/sync/library_change_mark.h"

#include "settings/preference_store.h"

namespace velorin {

namespace {

QString keyOf(const QString& serverId, const QString& section)
{
    // Server "s1" with section "a" gives "libraryChangeMark_s1_a"; another format would leave
    // stored marks unfound.
    return QStringLiteral("libraryChangeMark_") + serverId + QLatin1Char('_') + section;
}

} // namespace

std::optional<QString> storedLibraryChangeMark(const QString& serverId, const QString& section)
{
    return PreferenceStore::instance().text(keyOf(serverId, section));
}

void storeLibraryChangeMark(const QString& serverId, const QString& section, const QString& mark)
{
    PreferenceStore::instance().setText(keyOf(serverId, section), mark);
}

bool libraryChangeMarkMoved(const std::optional<QString>& stored, const std::optional<QString>& current)
{
    return stored && current && *stored != *current;
}

} // namespace velorin
