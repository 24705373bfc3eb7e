#pragma once

#include "database/song_row.h"
#include "database/sql_filters.h"
#include "model/enums.h"
#include "model/paged_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velorin {

class MusicService;

// The downloaded songs of a server and section: song rows whose local_song row has a
// cached_file_path, newest create_time first.
QCoro::Task<QList<SongRow>> cachedSongRows(QString serverId, QString sectionId);

// The local-music list: downloaded songs whose file is there, then the songs of the audio
// cache that are not downloaded, filtered and sorted in memory. Every row carries its file's
// size (on its local_song record) and suffix; all rows come as one page with total 0.
QCoro::Task<PagedResult<SongRow>> cachedSongsPage(const MusicService& server,
    std::optional<QList<FilterItem>> filters, int page, int pageSize, SortType sortType);
// The same for a server given by kind name, id and section; `cacheFolder` is the audio cache.
QCoro::Task<PagedResult<SongRow>> cachedSongsPage(QString serverType, QString serverId, QString sectionId,
    std::optional<QList<FilterItem>> filters, int page, int pageSize, SortType sortType, QString cacheFolder);

// Orders rows in memory as the song list's SQL order for `sortType` would; random shuffles.
void sortSongRows(QList<SongRow>& rows, SortType sortType);

} // namespace velorin
