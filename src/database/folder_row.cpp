/*
 * Turns a folder into a row of its table and back, column by column. Both directions must name the
 * same columns, so a new one has to be added to each.
 */
#include "database/folder_row.h"

#include "database/row_values.h"

namespace velorin {

SqlRow FolderRow::toRow() const
{
    return {
        {"_id", optionalValue(id)},
        {"server_id", serverId},
        {"server_type", serverType},
        {"section_id", sectionId},
        {"folder_name", folderName},
        {"folder_name_alpha", optionalValue(folderNameAlpha)},
        {"folder_path", folderPath},
        {"parent_id", optionalValue(parentId)},
    };
}

// The same three fields are optional here as in toRow: id, folderNameAlpha and parentId. songs and
// subFolders stay unset, which tells a folder not yet listed from one listed as empty.
FolderRow FolderRow::fromRow(const SqlRow& row)
{
    FolderRow folder;
    folder.id = column::optionalText(row, "_id");
    folder.serverId = column::requiredText(row, "server_id");
    folder.serverType = column::requiredText(row, "server_type");
    folder.sectionId = column::requiredText(row, "section_id");
    folder.folderName = column::requiredText(row, "folder_name");
    folder.folderNameAlpha = column::optionalText(row, "folder_name_alpha");
    folder.folderPath = column::requiredText(row, "folder_path");
    folder.parentId = column::optionalText(row, "parent_id");
    return folder;
}

} // namespace velorin
