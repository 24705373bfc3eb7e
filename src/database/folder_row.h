#pragma once

#include "database/song_row.h"
#include "database/sqlite_connection.h"

#include <QList>
#include <optional>

namespace velorin {

// One row of table folder.
struct FolderRow {
    std::optional<QString> id;
    QString serverId;
    QString serverType;
    QString sectionId;
    QString folderName;
    std::optional<QString> folderNameAlpha;
    QString folderPath;
    std::optional<QString> parentId;   // absent for a root folder
    // Filled by the folder listing, never stored.
    std::optional<QList<SongRow>> songs;
    std::optional<QList<FolderRow>> subFolders;

    SqlRow toRow() const;
    static FolderRow fromRow(const SqlRow& row);
};

} // namespace velorin
