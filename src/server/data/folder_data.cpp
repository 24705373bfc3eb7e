/*
 * Lists the contents of a folder, either from the server or from the stored folder and song
 * tables. A server reply is returned in its own order while its songs and their folders are saved;
 * if that path is not open or throws, the tables are walked instead. The walk starts at the given
 * folder or at the top, steps down through folders that hold nothing but one subfolder, and
 * narrows the result by keyword where it stops. Both paths end in the same mixed list of folders
 * and songs.
 */
#include "server/data/folder_data.h"

#include "database/schema.h"
#include "database/song_store.h"
#include "database/sql_filters.h"
#include "model/pinyin.h"
#include "server/data/data_support.h"
#include "server/data/filter_songs.h"

namespace velorin {

namespace {

// Folder chains come from stored paths; this only guards against a corrupt parent link.
constexpr int kMaxFolderDepth = 256;

// The last item of the type wins, and a null value there clears an earlier one: folder "a"
// followed by a null folder gives none, the same as no folder item.
std::optional<QString> lastValueOf(const QList<FilterItem>& filters, FilterType type)
{
    std::optional<QString> value;
    for (const FilterItem& item : filters)
        if (item.type == type)
            value = item.value.isNull() ? std::nullopt : std::optional<QString>(item.value.toString());
    return value;
}

// Decides whether foldersExt asks the server first. Other kinds, and these three outside direct
// mode, are browsed from the stored tables.
bool listedFolder(const ServerScope& scope)
{
    return scope.directMode
        && (scope.kind == MusicServerType::emby || scope.kind == MusicServerType::audioStation
            || scope.kind == MusicServerType::plex);
}

// The row is built for the reply only: folderFromServer does not store it, and its parent is left
// unset here.
FolderRow folderRowOf(const Folder& folder)
{
    FolderRow row;
    row.id = folder.id;
    row.serverId = folder.serverId;
    row.serverType = folder.serverType;
    row.sectionId = folder.sectionId;
    row.folderName = folder.title;
    row.folderNameAlpha = pinyinSortKey(folder.title);
    row.folderPath = folder.path;
    return row;
}

QCoro::Task<PagedResult<FolderListItem>> folderFromServer(std::shared_ptr<MusicService> server,
    QList<FilterItem> filters, int page, int pageSize)
{
    // Of the filters only the folder reaches the server; a keyword or any other item has no effect
    // on this path.
    const PagedResult<FolderEntry> reply =
        co_await server->getFolderItems(page, lastValueOf(filters, FilterType::folder), pageSize);
    PagedResult<FolderListItem> result;
    QList<SongRow> songRows;
    for (const FolderEntry& entry : reply.items) {
        if (const Song* song = std::get_if<Song>(&entry)) {
            songRows.append(SongRow::fromServer(*song));
            // Folders and songs stay mixed as the server sent them, while the songs are also
            // gathered apart for saving.
            result.items.append(songRows.last());
        } else {
            result.items.append(folderRowOf(std::get<Folder>(entry)));
        }
    }
    // If either save throws, foldersExt drops the reply it already has and lists from the
    // database.
    co_await saveFoldersOfSongs(songRows);
    co_await saveSongs(songRows);
    result.total = reply.total;
    result.page = reply.page;
    result.pageSize = reply.pageSize;
    co_return result;
}

QCoro::Task<std::optional<FolderRow>> listing(ServerScope scope, QList<FilterItem> filters, int depth)
{
    const std::optional<QString> folderId = lastValueOf(filters, FilterType::folder);
    const std::optional<QString> keyword = lastValueOf(filters, FilterType::keyword);

    std::optional<FolderRow> folder;
    if (!folderId) {
        QList<FolderRow> tops;
        // The query for parentless folders covers all servers and sections, so those of other
        // scopes are sorted out here.
        for (FolderRow& top : co_await foldersByParent({}))
            if (top.serverId == scope.serverId && top.sectionId == scope.sectionId)
                tops.append(std::move(top));
        // Relative song paths give many top folders: the top level lists them all.
        if (tops.size() > 1) {
            // This root exists only for the reply and has no id. The number of top folders is
            // tested before the keyword is applied, so a keyword that leaves a single one still
            // yields this root and no step down.
            FolderRow root;
            root.serverId = scope.serverId;
            root.serverType = scope.serverType;
            root.sectionId = scope.sectionId;
            if (keyword)
                tops.removeIf([&](const FolderRow& top) { return !top.folderName.contains(*keyword); });
            root.subFolders = tops;
            root.songs = QList<SongRow>();
            co_return root;
        }
        // A lone top folder is opened directly, as if it had been asked for by id. With none, the
        // listing ends below without a result.
        if (!tops.isEmpty())
            folder = tops.first();
    } else {
        folder = co_await folderRowById(*folderId);
    }
    if (!folder || !folder->id)
        co_return std::nullopt;

    // The subfolders are read without the keyword, so the single-subfolder test below counts them
    // all. The songs have been through the filters by then.
    QList<FolderRow> subFolders = co_await foldersByParent({{FilterType::folder, *folder->id}});
    QList<SongRow> songs = filterSongsInMemory(scope.serverType, filters,
        co_await songsInFolder(*folder->id, {{FilterType::folder, *folder->id}}));

    // Skips levels that offer no choice: if "a" holds only "b", and "b" only "c" with songs in it,
    // asking for "a" lists "c". At the depth limit the folder reached is listed as it is, which
    // also ends a chain of parent links that runs in a circle.
    if (subFolders.size() == 1 && songs.isEmpty() && subFolders.first().id && depth < kMaxFolderDepth) {
        // The folder item is swapped for the subfolder's, and the other items go along so that
        // they still apply further down.
        QList<FilterItem> down{{FilterType::folder, *subFolders.first().id}};
        for (const FilterItem& item : filters)
            if (item.type != FilterType::folder)
                down.append(item);
        co_return co_await listing(scope, down, depth + 1);
    }

    // Runs only for the folder where the descent stopped, so the names of levels skipped on the
    // way are not tested against the keyword.
    if (keyword) {
        QList<FolderRow> keptFolders;
        for (const FolderRow& sub : subFolders)
            if (sub.folderName.contains(*keyword))
                keptFolders.append(sub);
        subFolders = keptFolders;
        QList<SongRow> keptSongs;
        for (const SongRow& song : songs)
            if (song.title.contains(*keyword) || song.album.contains(*keyword)
                || song.artists.join(QLatin1Char('/')).contains(*keyword))
                keptSongs.append(song);
        songs = keptSongs;
    }
    folder->subFolders = subFolders;
    folder->songs = songs;
    co_return folder;
}

} // namespace

QCoro::Task<PagedResult<FolderListItem>> foldersExt(std::shared_ptr<MusicService> server,
    std::optional<QList<FilterItem>> filters, int page, int pageSize)
{
    const ServerScope scope = scopeOf(*server);
    if (listedFolder(scope)) {
        std::exception_ptr failure;
        try {
            co_return co_await folderFromServer(server, filters.value_or(QList<FilterItem>()), page, pageSize);
        } catch (...) {
            failure = std::current_exception();
        }
        logDataError(QStringLiteral("foldersExt"), failure);
    }
    PagedResult<FolderListItem> result;
    // The database listing is not cut into pages: all entries are returned with a total of 0, and
    // page and page size merely repeat the request.
    result.total = 0;
    result.page = page;
    result.pageSize = pageSize;
    const std::optional<FolderRow> folder = co_await listing(scope, filters.value_or(QList<FilterItem>()), 0);
    if (folder) {
        // Subfolders come before songs here, unlike the server path, which keeps the order of the
        // reply.
        for (const FolderRow& sub : folder->subFolders.value_or(QList<FolderRow>()))
            result.items.append(sub);
        for (const SongRow& song : folder->songs.value_or(QList<SongRow>()))
            result.items.append(song);
    }
    co_return result;
}

QCoro::Task<std::optional<FolderRow>> localFolderListing(std::shared_ptr<MusicService> server,
    std::optional<QList<FilterItem>> filters)
{
    co_return co_await listing(scopeOf(*server), filters.value_or(QList<FilterItem>()), 0);
}

QCoro::Task<QList<SongRow>> songsInFolder(QString folderId, QList<FilterItem> filters)
{
    auto db = requireAppDatabase();
    QString text = joinedSongSelect() + QStringLiteral(" WHERE a.folder_id = ?");
    QVariantList args{folderId};
    // The folder comes from `folderId` alone, and only a keyword is taken from the filters. Its
    // arguments are appended after the folder id because its placeholders follow in the text.
    if (const auto keyword = lastValueOf(filters, FilterType::keyword)) {
        const SqlWhere match = keywordMatch({QStringLiteral("a.title"), QStringLiteral("a.artist"), QStringLiteral("a.album")}, *keyword);
        text += QStringLiteral(" AND ") + match.text;
        args << match.args;
    }
    text += QStringLiteral(" ORDER BY a.title_alpha ASC");
    QList<SongRow> result;
    for (const SqlRow& row : co_await db->rawQuery(text, args))
        result.append(songFromRow(row));
    co_return result;
}

QCoro::Task<std::optional<FolderRow>> folderRowById(QString folderId)
{
    auto db = requireAppDatabase();
    const SqlRows rows = co_await db->rawQuery(QStringLiteral("SELECT * FROM folder WHERE _id = ? LIMIT 1"), {folderId});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return FolderRow::fromRow(rows.first());
}

QCoro::Task<QList<FolderRow>> foldersByParent(QList<FilterItem> filters)
{
    auto db = requireAppDatabase();
    const std::optional<QString> parent = lastValueOf(filters, FilterType::folder);
    QString text = QStringLiteral("SELECT * FROM folder WHERE ");
    QVariantList args;
    // In SQL a comparison with NULL is never true, so the top level needs its own IS NULL
    // condition. A keyword is ignored in this branch; `listing` applies it to the top folders
    // itself.
    if (!parent) {
        text += QStringLiteral("parent_id IS NULL");
    } else {
        text += QStringLiteral("parent_id = ?");
        args << *parent;
        if (const auto keyword = lastValueOf(filters, FilterType::keyword)) {
            const SqlWhere match = keywordMatch({QStringLiteral("folder_name")}, *keyword);
            text += QStringLiteral(" AND ") + match.text;
            args << match.args;
        }
    }
    text += QStringLiteral(" ORDER BY folder_name_alpha");
    QList<FolderRow> result;
    for (const SqlRow& row : co_await db->rawQuery(text, args))
        result.append(FolderRow::fromRow(row));
    co_return result;
}

QCoro::Task<int> deleteFoldersOfSection(QString sectionId, QString serverId)
{
    auto db = requireAppDatabase();
    // The arguments follow the placeholders, server before section, which is the reverse of the
    // parameter order.
    co_return co_await db->remove(QStringLiteral("folder"), QStringLiteral("server_id = ? AND section_id = ?"),
        {serverId, sectionId});
}

} // namespace velorin
