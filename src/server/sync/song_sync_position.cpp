/*
 * Keeps one section's resume point as a single preference text: "7,3" is page 7 with three
 * unreadable songs. Loading and saving both hold the page to at least 1 and the count to at least
 * 0.
 */
#include "server/sync/song_sync_position.h"

#include "settings/preference_store.h"

#include <QStringList>

namespace velorin {

SongSyncPosition SongSyncPosition::load(const QString& serverId, const QString& section)
{
    SongSyncPosition position;
    position.m_key = QStringLiteral("syncSongPosition_") + serverId + QLatin1Char('_') + section;
    const std::optional<QString> stored = PreferenceStore::instance().text(position.m_key);
    if (!stored)
        return position;
    // "<next page>,<unreadable songs>"
    const QStringList parts = stored->split(QLatin1Char(','));
    // Text that is no number, or a page below 1, leaves the default first page.
    bool ok = false;
    const int page = parts.value(0).toInt(&ok);
    if (ok && page >= 1)
        position.m_nextPage = page;
    // A text without a comma gives 0.
    position.m_unreadable = std::max<qint64>(0, parts.value(1).toLongLong());
    return position;
}

void SongSyncPosition::save(int nextPage, qint64 unreadable)
{
    m_nextPage = std::max(1, nextPage);
    m_unreadable = std::max<qint64>(0, unreadable);
    PreferenceStore::instance().setText(m_key, QString::number(m_nextPage) + QLatin1Char(',') + QString::number(m_unreadable));
}

} // namespace velorin
