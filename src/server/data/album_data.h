#pragma once

#include "database/album_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>

namespace velorin {

struct AlbumsOptions {
    bool force = false;
    std::optional<QList<FilterItem>> filters;
    QList<SortType> sortTypes{SortType::addTimeDesc};
    int page = 1;
    int pageSize = 20;
};

// One album page: from the server in direct mode or when forced (stored whole, so cached
// cover fields are cleared), else, or when that fails, from the database.
QCoro::Task<PagedResult<AlbumRow>> albumsExt(std::shared_ptr<MusicService> server, AlbumsOptions options = {});
// One album page from the server alone, stored as albumsExt stores it. A failure is raised:
// for lists the database cannot answer (a genre's albums), its whole library is no answer.
QCoro::Task<PagedResult<AlbumRow>> serverAlbumsPage(std::shared_ptr<MusicService> server, AlbumsOptions options);
// Page size 0 reads every row. `serverType` picks the rating scale (the current kind when absent).
QCoro::Task<PagedResult<AlbumRow>> localAlbumsPage(QList<FilterItem> filters, int page, int pageSize,
    QList<SortType> sortTypes, std::optional<QString> serverType = std::nullopt);
// The 20 albums of the section whose songs were played most often, or most recently.
QCoro::Task<QList<AlbumRow>> albumsOftenPlayed(QString sectionId, QString serverId);
QCoro::Task<QList<AlbumRow>> albumsRecentlyPlayed(QString sectionId, QString serverId);

// One album by the server's album id; none when the server no longer has it (its row is deleted).
QCoro::Task<std::optional<AlbumRow>> albumDetailExt(std::shared_ptr<MusicService> server, QString albumId,
    bool force = false);
// By the server's album id, within one server and section.
QCoro::Task<std::optional<AlbumRow>> albumRowById(QString albumItemId, QString sectionId, QString serverId);
// Keeps the stored row's cached cover path and digest where the new row has none; the row id.
QCoro::Task<qint64> saveAlbumKeepingCover(AlbumRow album);
// One batch; rows replace stored rows whole.
QCoro::Task<> saveAlbums(QList<AlbumRow> albums);

} // namespace velorin
