#pragma once

#include <QString>

namespace velorin {

// Where the song step of a server section's synchronisation goes on: the first page of the
// server's list whose songs are not known to be all stored. Kept in the preference store and
// moved on only after the songs before it were committed, so a start after a kill, a failure
// or unreadable songs fetches again what is missing, whatever else (playlist entries) the
// section's songs hold meanwhile.
class SongSyncPosition {
public:
    static SongSyncPosition load(const QString& serverId, const QString& section);

    // Page 1 when nothing was recorded.
    int nextPage() const { return m_nextPage; }
    // Songs of the last walk that could not be read: the walk is not done while any remain.
    qint64 unreadable() const { return m_unreadable; }

    void save(int nextPage, qint64 unreadable);

private:
    QString m_key;
    int m_nextPage = 1;
    qint64 m_unreadable = 0;
};

} // namespace velorin
