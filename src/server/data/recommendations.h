#pragma once

#include "database/song_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace velorin {

// The suggestion set marked with `dateKey`: kept while it is complete, drawn anew (random songs
// of at most `maxDurationSeconds`) when it is short or `force` is set; empty when the library
// cannot fill it. The filter items then narrow it in memory.
QCoro::Task<PagedResult<SongRow>> recommendedSongs(std::shared_ptr<MusicService> server, SortType sortType,
    qint64 maxDurationSeconds, int count, QString dateKey, bool force = false,
    std::optional<QList<FilterItem>> filters = std::nullopt);
// The songs of the server and section marked with `dateKey`.
QCoro::Task<QList<SongRow>> songsRecommendedOn(QString dateKey, SortType sortType, QString sectionId, QString serverId);
// Removes every mark of the server and section; does nothing without an open database.
QCoro::Task<> clearRecommendations(QString sectionId, QString serverId);

} // namespace velorin
