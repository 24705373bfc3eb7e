#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velorin {

// Which phases of a server section's synchronisation have finished, so that a run that was
// killed or failed half-way is finished at the next start. Only a run whose phases all finished
// counts as done. Kept in the database beside the rows they describe: each change is a write
// queued behind the rows written before it, so a start never finds rows of a run that its
// record does not show as begun.
class SyncPhases {
public:
    // "songs", "albums", "artists", "playlists", in the order a synchronisation runs them.
    static const QStringList& all();

    // What is recorded for the server's section; none is `known() == false` (a library
    // synchronised before phases were recorded, or never). A record of an older version in the
    // settings is read where the database holds none.
    static QCoro::Task<SyncPhases> load(QString serverId, QString section);

    bool known() const { return m_known; }
    bool finished(const QString& phase) const { return m_done.contains(phase); }
    // A run began and not every phase finished since.
    bool unfinished() const { return m_known && !allFinished(); }
    bool allFinished() const;
    // A song walk that drops the songs it does not meet is under way: cut off, it starts again
    // from the first page, as what it had met is not kept.
    bool rewalking() const { return m_rewalking; }

    // A new run: nothing finished yet.
    QCoro::Task<> begin();
    QCoro::Task<> markFinished(QString phase);
    QCoro::Task<> setRewalking(bool on);

private:
    QCoro::Task<> savePhases();

    QString m_serverId;
    QString m_section;
    bool m_known = false;
    bool m_rewalking = false;
    QSet<QString> m_done;
};

} // namespace velorin
