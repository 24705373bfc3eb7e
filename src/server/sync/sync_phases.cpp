/*
 * Records per server section which phases are done and whether a rewalk is under way, in one table
 * row with two independent halves. load fills the object from that row, or from the older settings
 * text; the other calls change the object first and then await the write, so after a failed write
 * the object is ahead of the database.
 */
#include "server/sync/sync_phases.h"

#include "database/schema.h"
#include "database/sqlite_connection.h"
#include "settings/preference_store.h"

namespace velorin {

namespace {

// Made where first needed: the table belongs to the synchronisation, not to the schema.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS sync_phases (server_id TEXT NOT NULL, section_id TEXT NOT NULL, phases TEXT,"
    " rewalk INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (server_id, section_id))");

// load and savePhases must build the same key, or the old record would not be removed.
QString settingsKeyOf(const QString& serverId, const QString& section)
{
    return QStringLiteral("syncPhases_") + serverId + QLatin1Char('_') + section;
}

// `row` is kept apart from `phases` because a row can exist with NULL phases, when setRewalking
// made it.
struct Stored {
    bool row = false;
    QVariant phases;
    bool rewalk = false;
};

} // namespace

const QStringList& SyncPhases::all()
{
    static const QStringList phases{QStringLiteral("songs"), QStringLiteral("albums"), QStringLiteral("artists"),
                                    QStringLiteral("playlists")};
    return phases;
}

QCoro::Task<SyncPhases> SyncPhases::load(QString serverId, QString section)
{
    SyncPhases phases;
    phases.m_serverId = serverId;
    phases.m_section = section;
    const Stored stored = co_await requireAppDatabase()->run<Stored>([serverId, section](SqliteConnection& connection) {
        // The query below would fail on a database where the table was not made yet.
        connection.execute(kCreate);
        Stored out;
        const SqlRows rows = connection.query(
            QStringLiteral("SELECT phases, rewalk FROM sync_phases WHERE server_id = ? AND section_id = ?"), {serverId, section});
        if (!rows.isEmpty()) {
            out.row = true;
            out.phases = rows.first().value(QStringLiteral("phases"));
            out.rewalk = rows.first().value(QStringLiteral("rewalk")).toLongLong() != 0;
        }
        return out;
    });
    phases.m_rewalking = stored.rewalk;
    std::optional<QString> text;
    // A row with NULL phases stays unknown and does not fall back to the settings; only a missing
    // row does.
    if (stored.row && !stored.phases.isNull())
        text = stored.phases.toString();
    else if (!stored.row)
        text = PreferenceStore::instance().text(settingsKeyOf(serverId, section));
    if (!text)
        co_return phases;
    phases.m_known = true;
    // Names that all() does not list are dropped.
    for (const QString& phase : text->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (all().contains(phase))
            phases.m_done.insert(phase);
    co_return phases;
}

// Checks each name instead of comparing sizes, since markFinished accepts any text.
bool SyncPhases::allFinished() const
{
    for (const QString& phase : all())
        if (!m_done.contains(phase))
            return false;
    return true;
}

QCoro::Task<> SyncPhases::begin()
{
    m_known = true;
    m_done.clear();
    co_await savePhases();
}

QCoro::Task<> SyncPhases::markFinished(QString phase)
{
    m_known = true;
    m_done.insert(phase);
    co_await savePhases();
}

// The settings copy goes only after the write succeeded: if the write throws, the old record is
// still there for the next load.
QCoro::Task<> SyncPhases::savePhases()
{
    QStringList done;
    // Walking all() gives a fixed order, which the set lacks: albums finished before songs still
    // gives "songs,albums".
    for (const QString& phase : all())
        if (m_done.contains(phase))
            done << phase;
    const QString text = done.join(QLatin1Char(','));
    // The update names only `phases`, so a rewalk mark in the same row survives.
    co_await requireAppDatabase()->run<void>([serverId = m_serverId, section = m_section, text](SqliteConnection& connection) {
        connection.execute(kCreate);
        connection.execute(QStringLiteral("INSERT INTO sync_phases (server_id, section_id, phases) VALUES (?, ?, ?)"
                                          " ON CONFLICT (server_id, section_id) DO UPDATE SET phases = excluded.phases"),
                           {serverId, section, text});
    });
    // The database holds the record from now on.
    PreferenceStore::instance().remove(settingsKeyOf(m_serverId, m_section));
}

QCoro::Task<> SyncPhases::setRewalking(bool on)
{
    // An unchanged mark costs no write.
    if (m_rewalking == on)
        co_return;
    m_rewalking = on;
    co_await requireAppDatabase()->run<void>([serverId = m_serverId, section = m_section, on](SqliteConnection& connection) {
        // A new row gets no phases here, and an existing one keeps its own.
        connection.execute(kCreate);
        connection.execute(QStringLiteral("INSERT INTO sync_phases (server_id, section_id, rewalk) VALUES (?, ?, ?)"
                                          " ON CONFLICT (server_id, section_id) DO UPDATE SET rewalk = excluded.rewalk"),
                           {serverId, section, on ? 1 : 0});
    });
}

} // namespace velorin
