#include "server/sync/sync_phases.h"

#include "settings/preference_store.h"

namespace velorin {

namespace {

QString keyOf(const QString& serverId, const QString& section)
{
    return QStringLiteral("syncPhases_") + serverId + QLatin1Char('_') + section;
}

} // namespace

const QStringList& SyncPhases::all()
{
    static const QStringList phases{QStringLiteral("songs"), QStringLiteral("albums"), QStringLiteral("artists"),
                                    QStringLiteral("playlists")};
    return phases;
}

SyncPhases SyncPhases::load(const QString& serverId, const QString& section)
{
    SyncPhases phases;
    phases.m_key = keyOf(serverId, section);
    const std::optional<QString> stored = PreferenceStore::instance().text(phases.m_key);
    if (!stored)
        return phases;
    phases.m_known = true;
    for (const QString& phase : stored->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (all().contains(phase))
            phases.m_done.insert(phase);
    return phases;
}

bool SyncPhases::allFinished() const
{
    for (const QString& phase : all())
        if (!m_done.contains(phase))
            return false;
    return true;
}

void SyncPhases::begin()
{
    m_known = true;
    m_done.clear();
    save();
}

void SyncPhases::markFinished(const QString& phase)
{
    m_known = true;
    m_done.insert(phase);
    save();
}

void SyncPhases::save() const
{
    QStringList done;
    for (const QString& phase : all())
        if (m_done.contains(phase))
            done << phase;
    PreferenceStore::instance().setText(m_key, done.join(QLatin1Char(',')));
}

} // namespace velorin
