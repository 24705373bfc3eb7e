#pragma once

#include <QString>

#include <optional>

namespace velorin {

// The state of library synchronisation, one for the process.
class LibrarySyncService {
public:
    // Set while a synchronisation runs; a second one does not start meanwhile.
    std::optional<QString> syncId;
    int pageSize = 500;
    // Set by the removal of a server; the song, album and playlist loops stop at their next test.
    bool cancelled = false;
};

// The process's synchronisation state, made on first use.
LibrarySyncService& librarySyncService();

} // namespace velorin
