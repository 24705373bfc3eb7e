#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace velorin {

// The state of library synchronisation, one for the process.
class LibrarySyncService {
public:
    // Set while a synchronisation runs; a second one does not start meanwhile.
    std::optional<QString> syncId;
    int pageSize = 500;
    // Songs gathered before each commit of a synchronisation: ten pages per transaction, since
    // a commit into a table with random keys rewrites most of its index pages; more rows per
    // commit cost memory (about 5 MB per thousand) and measured no faster. A kill loses at most
    // these, and the next run fetches them again.
    int rowsPerCommit = 5000;
    // Set by the removal of a server; the song, album and playlist loops stop at their next test.
    bool cancelled = false;
    // Items the album, artist and playlist steps of the last synchronisation could not read, by
    // step ("albums", "artists", "playlists"): such a step keeps the rows it did not see, and is
    // not finished, so the next synchronisation runs it again.
    QHash<QString, qint64> unreadable;
};

// The process's synchronisation state, made on first use.
LibrarySyncService& librarySyncService();

} // namespace velorin
