#pragma once

#include "database/folder_row.h"
#include "database/song_row.h"
#include "database/sql_filters.h"
#include "model/paged_result.h"
#include "server/music_service.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <memory>
#include <optional>
#include <variant>

namespace velorin {

// One entry of a folder view: a sub-folder or a song.
using FolderListItem = std::variant<FolderRow, SongRow>;

// The sub-folders and songs of the folder named by the `folder` item (none: the top folder).
// Emby, Audio Station and Plex in direct mode list it themselves (songs stored, folders not);
// everything else, or a failure, reads the folder tree stored from the songs' paths.
QCoro::Task<PagedResult<FolderListItem>> foldersExt(std::shared_ptr<MusicService> server,
    std::optional<QList<FilterItem>> filters, int page, int pageSize);
// The folder with its sub-folders and songs attached; a folder holding only one sub-folder
// opens that sub-folder instead. None when the folder is not stored.
QCoro::Task<std::optional<FolderRow>> localFolderListing(std::shared_ptr<MusicService> server,
    std::optional<QList<FilterItem>> filters);
// Ordered by title key; a keyword item narrows by title, artist or album.
QCoro::Task<QList<SongRow>> songsInFolder(QString folderId, QList<FilterItem> filters);
QCoro::Task<std::optional<FolderRow>> folderRowById(QString folderId);
// Children of the `folder` item's folder (a keyword item narrows by name), or every top
// folder of every server without one; ordered by name key.
QCoro::Task<QList<FolderRow>> foldersByParent(QList<FilterItem> filters);
QCoro::Task<int> deleteFoldersOfSection(QString sectionId, QString serverId);

} // namespace velorin
