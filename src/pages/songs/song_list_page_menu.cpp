// The "More" menu, the row menu and the multi-select bar of the song-list page.
#include "pages/songs/song_list_page_controller.h"

#include "app/playlist_files/playlist_file_actions.h"
#include "app/song_actions/playlist_actions.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/task.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/row_deletes.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "pages/lists/list_action_environment.h"
#include "pages/lists/playlist_song_removal.h"
#include "pages/lists/selection_actions.h"
#include "pages/songs/list_menu.h"
#include "player/queue/library_item_changed_event.h"
#include "server/data/data_support.h"
#include "server/data/playlist_relations.h"
#include "server/music_service.h"
#include "settings/global_settings.h"

#include <QDate>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace velorin {

namespace {

QString pick(const char* en, const char* zh)
{
    // Both literals are decoded as UTF-8, which the Chinese texts need to come out right.
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// Keeps the page's order and drops rows that are not songs: a folder row followed by songs A and B
// gives A, B. A missing page gives an empty list, the same as a page without songs.
QList<SongRow> songsOfPage(const std::optional<SongPage>& page)
{
    QList<SongRow> songs;
    if (!page)
        return songs;
    for (const SongListItem& item : page->result.items)
        if (const SongRow* song = std::get_if<SongRow>(&item))
            songs.append(*song);
    return songs;
}

} // namespace

QVariantList SongListPageController::listMenu() const
{
    ListMenuState state;
    state.server = m_env.server();
    // The favourite state is whether `starred` holds a value, not what the value is. Until the
    // album is loaded the entry counts as not starred.
    state.albumStarred = m_album && m_album->starred.has_value();
    state.canSort = canSortList(state.server, m_pageInfo.type);
    state.canDeleteFiles = bool(listActionEnvironment().openDeletePanel);
    return listMenuVariant(listMenuItems(m_pageInfo.type, state));
}

bool SongListPageController::inPlaylist() const
{
    // Smart playlists share the "song_list" type, so the flag has to be tested as well to keep
    // them out.
    return m_pageInfo.type == QLatin1String("song_list") && !m_pageInfo.isSmartPlaylist;
}

QVariantList SongListPageController::selectionButtons() const { return selectionBarButtons(m_pageInfo); }

void SongListPageController::runListMenuAction(const QString& key)
{
    spawn(listMenuActionRun(key), QStringLiteral("歌曲列表菜单"));
}

// The key is taken by value because the coroutine can suspend and outlive the caller's string. A
// key without a branch here does nothing.
QCoro::Task<> SongListPageController::listMenuActionRun(QString key)
{
    if (key == QLatin1String("downloadAll")) {
        co_await downloadAllSongs();
    } else if (key == QLatin1String("deleteAll")) {
        QPointer<SongListPageController> self(this);
        const std::optional<QList<SongRow>> songs = co_await wholeListSongs();
        // The songs live in the coroutine frame, but the page may have closed while they were
        // read. In that case, or with an empty or unread list, no panel opens.
        if (self && songs && !songs->isEmpty() && listActionEnvironment().openDeletePanel)
            listActionEnvironment().openDeletePanel(*songs);
    } else if (key == QLatin1String("refresh")) {
        // The guard stays in the coroutine frame across the await and ends with this branch.
        // Callers that run refreshList directly, such as chooseDailyCount, go without it.
        LoadingGuard loading;
        co_await refreshList();
    } else if (key == QLatin1String("favorite")) {
        co_await toggleAlbumFavorite();
    } else if (key == QLatin1String("exportPlaylist")) {
        co_await exportPlaylistRun();
    } else if (key == QLatin1String("importPlaylist")) {
        co_await importM3uPlaylist(m_pageInfo.id);   // its changed-list event reloads the rows
    } else if (key == QLatin1String("rename")) {
        co_await createOrRenamePlaylist(m_pageInfo.pageTitle, m_pageInfo.id);
    } else if (key == QLatin1String("delete")) {
        co_await deletePlaylistRun();
    }
}

QCoro::Task<> SongListPageController::refreshList()
{
    SongListSource* rows = source();
    if (!rows)
        co_return;
    // A QPointer turns null when the page is destroyed, so it is tested after an await before any
    // member is touched.
    QPointer<SongListPageController> self(this);
    if (m_pageInfo.type == QLatin1String("album"))
        co_await loadAlbum(true);
    // While the album was loading the page may have closed or its source may have been replaced,
    // so the source is asked for again and the earlier pointer is not used.
    if (!self || !source())
        co_return;
    rows = source();
    // Filter and keyword are cleared before any reading, so the refresh fetches the unfiltered
    // list.
    rows->filter.reset();
    rows->keyword.clear();
    m_searchText.clear();
    // A search typed less than 500 ms ago would otherwise still fire after its text was cleared.
    m_searchDebounce.stop();
    emit searchCleared();
    emit filterChanged();

    const QString kind = m_pageInfo.type;
    if (kind == QLatin1String("suggest")) {
        DataFetchSettings& settings = GlobalSettings::instance().dataFetch;
        // The new id is saved and handed to the source before the load, so the settings and the
        // rows being read refer to the same suggestion list.
        settings.suggestionListId = newSuggestionListId(QDate::currentDate());
        GlobalSettings::instance().saveDataFetchSettings();
        rows->pageInfo.id = settings.suggestionListId;
        co_await rows->loadPage(true);
        // Uses no member, so it needs no check that the page is still there.
        appEventBus().fire(SuggestionsRefreshedEvent{});
    } else if (kind == QLatin1String("song_list")) {
        // The flag covers this one reload and is switched back afterwards, provided the page and
        // its source still exist.
        rows->forceServer = true;
        co_await rows->reloadLoadedRows();
        if (self && source())
            source()->forceServer = false;
    } else if (kind == QLatin1String("starred_music")) {
        const std::shared_ptr<MusicService> server = listActionEnvironment().server();
        if (auto db = appDatabase(); db && server) {
            const ServerScope scope = scopeOf(*server);
            // Clears the local star of every song in this server and section before the forced
            // load; songs no longer starred on the server would otherwise keep their old one.
            // Without a database or server this step is skipped and the load still runs.
            co_await db->update(QStringLiteral("song"), {{QStringLiteral("starred"), QVariant()}},
                                QStringLiteral("server_id = ? and section_id = ?"), {scope.serverId, scope.sectionId});
        }
        if (!self || !source())
            co_return;
        source()->forceServer = true;
        source()->page = 1;
        source()->pageSize = 0;
        co_await source()->loadPage(true);
    } else {
        co_return;
    }
    // The count text and the header cover both hang on this signal. Kinds that read no rows above
    // have already returned.
    if (self)
        emit countChanged();
}

QVariantMap SongListPageController::dailyCountPicker() const
{
    const int current = GlobalSettings::instance().dataFetch.suggestionSize;
    QVariantList options;
    for (int count : dailyCountOptions())
        options << QVariantMap{{QStringLiteral("label"), dailyCountLabel(count)},
                               {QStringLiteral("mark"), count == current ? QStringLiteral("check") : QString()},
                               {QStringLiteral("value"), count}};
    return {{QStringLiteral("title"), pick("Daily Recommended Quantity", "每日推荐歌曲数量")},
            {QStringLiteral("options"), options}};
}

void SongListPageController::chooseDailyCount(int index)
{
    const QList<int> options = dailyCountOptions();
    // The index comes from the view, so anything outside the options is ignored.
    if (index < 0 || index >= options.size())
        return;
    DataFetchSettings& settings = GlobalSettings::instance().dataFetch;
    // Choosing the size in force stops here, since a refresh would replace the current suggestions
    // with a new list.
    if (settings.suggestionSize == options[index])
        return;
    settings.suggestionSize = options[index];
    GlobalSettings::instance().saveDataFetchSettings();
    // Has to come before the refresh, whose "suggest" branch sets a new id but leaves the page
    // size alone.
    if (source())
        source()->pageSize = options[index];
    spawn(refreshList(), QStringLiteral("调整推荐数量"));
}

QCoro::Task<> SongListPageController::toggleAlbumFavorite()
{
    // m_busy turns away a second tap while the first request is still running.
    if (!m_album || !m_env.server() || m_busy || !m_env.starAlbum)
        co_return;
    QPointer<SongListPageController> self(this);
    // The wanted state and the id are copied before the first await, as m_album may be replaced
    // while the server answers.
    const bool star = !m_album->starred.has_value();
    const QString albumId = m_album->id;
    m_busy = true;
    emit albumChanged();
    std::optional<AlbumRow> fresh;
    bool done = false;
    // Exceptions are caught here so that control reaches the line that releases m_busy.
    try {
        done = co_await m_env.starAlbum(albumId, star);
        if (done && self && m_env.albumDetail)
            fresh = co_await m_env.albumDetail(albumId, true);
    } catch (...) {
        logError(QStringLiteral("评分失败：") + exceptionText(std::current_exception()));
        done = false;
    }
    if (!self)
        co_return;
    m_busy = false;
    // Success needs both the server's yes and the album read again. If either is missing, m_album
    // stays as it was and the error toast shows.
    if (done && fresh) {
        m_album = fresh;
        emit albumChanged();
        showSuccessToast(star ? pick("Added to favorites successfully", "收藏成功") : pick("Successfully removed", "取消收藏成功"));
        LibraryItemChangedEvent changed;
        changed.album = *fresh;
        appEventBus().fire(std::move(changed));
        co_return;
    }
    showErrorToast(pick("Operation failed", "操作失败"));
    // Also announces that m_busy is off again, even though the album itself did not change.
    emit albumChanged();
}

QCoro::Task<> SongListPageController::deletePlaylistRun()
{
    const ListActionEnvironment& env = listActionEnvironment();
    QPointer<SongListPageController> self(this);
    const QString question = pick("Are you sure you want to delete the playlist ", "确定要删除歌单 ") + m_pageInfo.pageTitle
                           + pick("?", " 吗？");
    // The order matters: without a confirm handler nothing is deleted, the answer is awaited next,
    // and the page is checked last because it can close while the question is open.
    if (!env.confirm || !co_await env.confirm(question) || !self)
        co_return;
    co_await deletePlaylistAndLeave();
}

QCoro::Task<> SongListPageController::deletePlaylistAndLeave()
{
    const ListActionEnvironment& env = listActionEnvironment();
    const QString playlistId = m_pageInfo.id;
    const std::shared_ptr<MusicService> server = env.server ? env.server() : nullptr;
    if (!server || !env.networkUsable || !env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
    } else {
        bool done = false;
        // An exception leaves `done` false, so it ends in the same error toast as a refusal by the
        // server.
        try {
            done = co_await server->deletePlaylist(playlistId);
        } catch (...) {
            logError(QStringLiteral("删除歌单失败：") + exceptionText(std::current_exception()));
        }
        if (done) {
            showSuccessToast(pick("Delete Success", "删除成功"));
            // Comes before the local rows are deleted, so the list does not try to read again a
            // playlist that is gone.
            if (m_controller)
                m_controller->stopReloading();
            // The server has already deleted the playlist, so a failure in the local cleanup is
            // only logged and the page still leaves.
            try {
                const ServerScope scope = scopeOf(*server);
                co_await deleteSongListRelations(playlistKeyOf(scope, playlistId));
                co_await deleteSongList(playlistId, scope.sectionId, scope.serverId);
                if (env.reloadPlaylists)
                    co_await env.reloadPlaylists();
            } catch (...) {
                logError(QStringLiteral("删除歌单失败：") + exceptionText(std::current_exception()));
            }
        } else {
            showErrorToast(pick("Delete failed", "删除失败"));
        }
    }
    // the page goes whatever the outcome; `this` may be gone after this call
    if (env.leavePage)
        env.leavePage();
}

QCoro::Task<> SongListPageController::exportPlaylistRun()
{
    if (!source())
        co_return;
    QPointer<SongListPageController> self(this);
    std::optional<SongPage> all;
    {
        // The inner block ends the guard once the rows are read, before the export starts.
        LoadingGuard loading;
        all = co_await source()->fetchAll(0, false);
    }
    if (!self)
        co_return;
    co_await exportM3uPlaylist(m_pageInfo.pageTitle, songsOfPage(all));
}

bool SongListPageController::songMenuAction(const QString& action, int row, const QString& itemId)
{
    if (action != QLatin1String("removeFromSongList") || !source())
        return false;
    const SongListItem* item = source()->itemAt(row);
    std::optional<SongRow> song;
    // The row number alone is not trusted to name the song. If the menu opened on row 4 for song
    // "a" and a reload moved "a" to row 6, row 4 now has another id and the search below finds "a"
    // instead.
    if (const SongRow* atRow = item ? std::get_if<SongRow>(item) : nullptr; atRow && atRow->id == itemId)
        song = *atRow;
    if (!song) {
        // Looks only through the songs the source holds at the moment; if the id is not among
        // them, nothing is removed.
        const QList<SongRow> held = source()->heldSongs();
        const auto found = std::find_if(held.cbegin(), held.cend(), [&](const SongRow& s) { return s.id == itemId; });
        if (found != held.cend())
            song = *found;
    }
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would be destroyed with the temporary lambda while the removal is
    // still running.
    if (song)
        spawn([](QString playlistId, SongRow removed) -> QCoro::Task<> {
            co_await removeSongsFromPlaylist(playlistId, {removed});
        }(m_pageInfo.id, *song), QStringLiteral("从歌单移除歌曲"));
    return false;
}

void SongListPageController::runSelectionAction(const QString& key)
{
    // The namespace is spelled out because the member of the same name hides the free function.
    if (m_controller)
        spawn(velorin::runSelectionAction(*m_controller, key), QStringLiteral("多选操作"));
}

} // namespace velorin
