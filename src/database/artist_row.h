#pragma once

#include "database/sqlite_connection.h"
#include "model/artist.h"

#include <optional>

namespace velorin {

struct ArtistRow : Artist {
    QString rowKey;   // column _id
    std::optional<QString> syncId;
    // Songs of the artist share a title (the artists list's marker); in memory only, never stored.
    bool hasDuplicates = false;

    ArtistRow() = default;
    // `rowKey` absent takes the composite key of server type, server id, section id and item id.
    explicit ArtistRow(const Artist& artist, std::optional<QString> rowKey = {}, std::optional<QString> syncId = {});

    static ArtistRow fromServer(const Artist& artist, std::optional<QString> syncId = {});
    static ArtistRow fromRow(const SqlRow& row);
    // The 17 columns of table artist.
    SqlRow toRow() const;
};

ArtistRow artistFromServer(const Artist& artist);
ArtistRow artistFromRow(const SqlRow& row);
struct ArtistFromServerSync {
    QString syncId;
    ArtistRow operator()(const Artist& artist) const { return ArtistRow::fromServer(artist, syncId); }
};

// By index letter, UTF-16 code unit by code unit: negative, zero or positive.
int compareArtistRowsByIndex(const ArtistRow& a, const ArtistRow& b);

} // namespace velorin
