#pragma once

#include "database/song_row.h"
#include "database/sqlite_connection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace velorin {

// The songs a walk over the server's whole list read, so the section's songs it did not read
// can go at the end. Each item id is held as two 64-bit hashes (16 bytes a song): a temporary
// table of the ids, larger than its page cache and filled at random places, wrote each of its
// pages out many times over.
// keep adds to the list on the database thread (inside the writer's transaction);
// deleteNotKept deletes the songs of the section not on it, then the folders of the section
// that no song left lies in (nor any folder below them), in one transaction, and empties the list.
class KeptSongs {
public:
    void keep(const QList<SongRow>& songs);
    // `spared`: item ids kept besides (songs of the list that could not be read).
    static QCoro::Task<int> deleteNotKept(std::shared_ptr<KeptSongs> kept, QString sectionId, QString serverId,
                                          QStringList spared = {});

private:
    int deleteNotKept(SqliteConnection& connection, const QString& sectionId, const QString& serverId);

    std::vector<std::pair<quint64, quint64>> m_items;
};

} // namespace velorin
