#pragma once

#include "model/album.h"
#include "model/artist.h"
#include "model/folder.h"
#include "model/song.h"
#include "server/auth/sort_option.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velorin {

// The named arguments of the client operations, one record per operation.

struct SongQuery {
    int pageSize = 0;
    int page = 1;
    QList<SortOption> sortOptions;     // the first one is used
    std::optional<QString> albumId;
    std::optional<QString> artistId;
    std::optional<QString> genre;
    std::optional<QString> searchText;
    std::optional<bool> favourite;     // absent: no filter; false filters the unstarred
    std::optional<double> rating;
    std::optional<QStringList> years;
    bool random = false;
    std::optional<QString> suffix;
};

struct AlbumQuery {
    int pageSize = 0;
    int page = 1;
    QList<SortOption> sortOptions;
    std::optional<QString> artistId;
    std::optional<QString> genre;
    std::optional<QString> searchText;
    std::optional<bool> favourite;
    std::optional<double> rating;
    std::optional<QStringList> years;
};

struct ArtistQuery {
    int pageSize = 20;
    int page = 1;
    std::optional<QString> searchText;
    std::optional<bool> favourite;
    std::optional<double> rating;
    std::optional<QString> genre;
};

struct SearchOptions {
    int songCount = 20;
    int albumCount = 20;
    int artistCount = 20;
    bool searchAll = false;
    int songOffset = 0;
};

// star / unstar: one of the three is given.
struct StarTarget {
    std::optional<QString> starredSongId;
    std::optional<QString> artistId;
    std::optional<QString> albumId;
};

struct RatingTarget {
    std::optional<QString> songId;
    std::optional<QString> artistId;
    std::optional<QString> albumId;
};

struct PlaylistUpdate {
    std::optional<QString> name;
    QStringList songIdsToAdd;
    QStringList itemIdsToRemove;
};

struct LyricsQuery {
    QString artist;
    int limit = 1;
    std::optional<QString> mediaSourceId;
    QString songId;
    QString title;
};

// Songs, albums and artists of one server search, in the server's order.
struct SearchResult {
    QList<Song> songs;
    QList<Album> albums;
    QList<Artist> artists;
};

// One entry of a folder listing: a sub-folder or a song.
using FolderEntry = std::variant<Folder, Song>;

// One metadata agent of a Plex server.
struct PlexAgent {
    QString identifier;
};

} // namespace velorin
