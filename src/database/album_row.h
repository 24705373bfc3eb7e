#pragma once

#include "database/sqlite_connection.h"
#include "model/album.h"

#include <optional>

namespace velorin {

// An album as the database holds it. `_id` joins server type, server id, section id and the
// album's own id, so two servers with the same album id keep two rows; `item_id` holds the own id.
struct AlbumRow : Album {
    QString rowKey;
    std::optional<QString> cachedCoverArtPath;
    std::optional<QString> cachedCoverArtMd5;
    std::optional<QString> syncId;

    AlbumRow() = default;
    explicit AlbumRow(const Album& album, std::optional<QString> syncId = {});

    static AlbumRow fromServer(const Album& album, std::optional<QString> syncId = {});
    // Ends with computeAlbumSortKeys; a NULL or unreadable create_time gives the current time.
    static AlbumRow fromRow(const SqlRow& row);
    // The 22 columns of table album.
    SqlRow toRow() const;
    std::optional<QString> albumArtistText() const;
};

AlbumRow albumFromServer(const Album& album);
struct AlbumFromServerSync {
    QString syncId;
    AlbumRow operator()(const Album& album) const { return AlbumRow::fromServer(album, syncId); }
};

} // namespace velorin
