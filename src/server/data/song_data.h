#pragma once

#include "database/song_outline.h"
#include "database/song_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace velorin {

// The caller's sort list. Audio Station cannot mix random with another order: `songs` drops
// random from a list of two or more and the caller sees the list it was left with.
using SortList = std::shared_ptr<QList<SortType>>;
inline SortList sortList(QList<SortType> sorts) { return std::make_shared<QList<SortType>>(std::move(sorts)); }

struct SongsOptions {
    bool force = false;
    std::optional<QList<FilterItem>> filters;
    SortList sortTypes;   // null: addTimeDesc
    int page = 1;
};

// A song page (page size below 1: every song) from the server in direct mode or when forced,
// stored with its folders; else, or when that fails, from the database.
QCoro::Task<PagedResult<SongRow>> songs(std::shared_ptr<MusicService> server, int pageSize, SongsOptions options = {});
// Page size 0 reads every row. `serverType` picks the rating scale (the current kind when absent).
QCoro::Task<PagedResult<SongRow>> localSongsPage(QList<FilterItem> filters, int page, int pageSize,
    QList<SortType> sortTypes, std::optional<QString> serverType = std::nullopt);

// Every song `songs` answers for a page size below 1, in its order, as outlines: only what a
// list of them shows (in direct mode or when forced, the outlines of the server's rows).
QCoro::Task<QList<SongOutline>> songOutlines(std::shared_ptr<MusicService> server, SongsOptions options = {});
QCoro::Task<QList<SongOutline>> localSongOutlines(QList<FilterItem> filters, QList<SortType> sortTypes,
    std::optional<QString> serverType = std::nullopt);
// The row keys of every song `songs` answers for a page size below 1, in its order; from the
// database unless in direct mode or forced.
QCoro::Task<QStringList> songKeys(std::shared_ptr<MusicService> server, SongsOptions options = {});
// The row keys of every song localSongsPage would read with these filters and sorts, in its
// order (random is left out): a whole list's selection without its rows.
QCoro::Task<QStringList> localSongKeys(QList<FilterItem> filters, QList<SortType> sortTypes,
    std::optional<QString> serverType = std::nullopt);

// The songs of a playlist (by the server's playlist id), always asked of the server first.
// Page size below 1 fetches all and replaces every stored relation of the playlist, unless some
// entries could not be read (the result's `unreadable`): then the readable ones are stored over
// the held ones, and none goes.
QCoro::Task<PagedResult<SongRow>> songsInPlaylist(std::shared_ptr<MusicService> server, QString playlistId,
    QString playlistName, int pageSize, SortType sortType, int page = 1);
// `playlistKey` is the playlist's row key (SongListRow::listKey). Page size below 1 reads all.
QCoro::Task<PagedResult<SongRow>> localSongsInPlaylist(QString playlistKey, QString serverId, QString sectionId,
    int page, int pageSize, SortType sortType);

// One song by the server's item id; none when the server no longer has it (its row is deleted).
QCoro::Task<std::optional<SongRow>> songDetailExt(std::shared_ptr<MusicService> server, QString itemId,
    bool force = false);
// The song as the current server now has it, when there is one and the network is usable;
// otherwise, or when nothing comes back, the song unchanged.
QCoro::Task<SongRow> refreshSongFromServer(SongRow song);

} // namespace velorin
