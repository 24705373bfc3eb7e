#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace velorin {

// Which phases of a server section's synchronisation have finished, kept in the preference
// store so that a run that was killed or failed half-way is finished at the next start.
// Only a run whose phases all finished counts as done.
class SyncPhases {
public:
    // "songs", "albums", "artists", "playlists", in the order a synchronisation runs them.
    static const QStringList& all();

    // What is stored for the server's section; none stored is `known() == false` (a library
    // synchronised before phases were recorded, or never).
    static SyncPhases load(const QString& serverId, const QString& section);

    bool known() const { return m_known; }
    bool finished(const QString& phase) const { return m_done.contains(phase); }
    // A run began and not every phase finished since.
    bool unfinished() const { return m_known && !allFinished(); }
    bool allFinished() const;

    // A new run: nothing finished yet. Each change goes to the store at once; one lost to a
    // kill before it reached the disk only makes that phase run again.
    void begin();
    void markFinished(const QString& phase);

private:
    void save() const;

    QString m_key;
    bool m_known = false;
    QSet<QString> m_done;
};

} // namespace velorin
