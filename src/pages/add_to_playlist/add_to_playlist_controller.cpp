/*
 * Backs a panel that lists the favourites and the plain playlists with their song counts, and adds
 * the chosen songs to one of them. load() fills the rows in stages and emits rowsChanged() after
 * each, so names show before slow counts arrive. rows() and choose() share one numbering: 0 is the
 * favourites, and playlist i of m_playlists is row i + 1. The adding coroutines take their own
 * copy of the environment before they close the popup, because the controller may be deleted with
 * it.
 */
#include "pages/add_to_playlist/add_to_playlist_controller.h"

#include "app/song_actions/playlist_actions.h"
#include "app/song_actions/song_star_actions.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/texts/app_texts.h"
#include "components/toast/toasts.h"
#include "database/row_values.h"
#include "database/sql_filters.h"
#include "model/app_localizations.h"
#include "model/background_task_event.h"
#include "model/count_texts.h"
#include "server/data/playlist_data.h"
#include "server/data/playlist_relations.h"
#include "server/data/song_data.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"

#include <QPointer>

namespace velorin {

namespace {

} // namespace

// Wires the controller to the running program. Most users of these functions test them for being
// empty first, so an environment may leave some out.
AddToPlaylistEnvironment AddToPlaylistEnvironment::programDefaults()
{
    AddToPlaylistEnvironment env;
    env.server = [] { return musicServiceManager().currentMusicServer(); };
    env.networkUsable = [] { return NetworkState::instance().isNetworkUsable(); };
    env.playlists = [](std::shared_ptr<MusicService> server) { return playlistsExt(server); };
    env.favouritesCount = [](std::shared_ptr<MusicService> server) -> QCoro::Task<int> {
        SongsOptions options;
        options.filters = QList<FilterItem>{{FilterType::favorite, true}};
        const PagedResult<SongRow> page = co_await songs(server, 1, options);
        // Only the first page is fetched: its total gives the count, and the number of items on
        // the page stands in when no total came.
        co_return int(page.total.value_or(page.items.size()));
    };
    env.playlistCount = [](std::shared_ptr<MusicService> server, SongListRow row) -> QCoro::Task<int> {
        const SortType sort = GlobalSettings::instance().sortType.songListSongSortType;
        const PagedResult<SongRow> page = co_await songsInPlaylist(server, row.itemId, row.name, 1, sort);
        co_return int(page.total.value_or(page.items.size()));
    };
    env.holds = [](std::shared_ptr<MusicService> server, SongListRow row, QString itemId) -> QCoro::Task<bool> {
        // The relation table is keyed by row keys; the song's follows the playlist's server.
        const QString songKey = rowKeyOf(row.serverType, row.serverId, server->rowSectionKey(), itemId);
        co_return co_await isSongInSongList(row.listKey, songKey);
    };
    env.syncPlaylist = [](std::shared_ptr<MusicService> server, QString id) -> QCoro::Task<> {
        co_await velorin::syncPlaylist(librarySyncService(), id, server);
    };
    env.starSongs = [](QStringList ids) { return setSongsStarred(true, ids, false); };
    env.closePopup = []() -> QCoro::Task<> { co_await hidePopupLayer(PopupLayer::instance()); };
    return env;
}

// One shared instance that callers can change. Each controller copies it when constructed, so a
// change reaches only controllers made later.
AddToPlaylistEnvironment& addToPlaylistEnvironment()
{
    static AddToPlaylistEnvironment env = AddToPlaylistEnvironment::programDefaults();
    return env;
}

// Missing rules and empty rules both count as plain; loadRun() lists no other playlists.
bool isPlainPlaylistRow(const SongListRow& row)
{
    return !row.rules.has_value() || row.rules->isEmpty();
}

AddToPlaylistController::AddToPlaylistController(QObject* parent)
    : AddToPlaylistController(addToPlaylistEnvironment(), parent)
{
}

AddToPlaylistController::AddToPlaylistController(AddToPlaylistEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env))
{
    // The list is read again whenever a background load of the playlists has ended, so the panel
    // follows the library.
    m_tasks = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) {
        if (e.type == BackgroundTaskType::loadingSongList && !e.running)
            load();
    });
}

void AddToPlaylistController::setSongIds(const QStringList& ids)
{
    if (ids == m_songIds)
        return;
    m_songIds = ids;
    emit songIdsChanged();
}

// The order is a contract with choose(): a row added before the playlists would shift every index
// there.
QVariantList AddToPlaylistController::rows() const
{
    QVariantList out;
    out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("favourites")},
                       {QStringLiteral("name"), appLocalizations().pick(QStringLiteral("Favorites"), QStringLiteral("我喜欢的"))},
                       {QStringLiteral("countText"), songCountText(m_favourites)}};
    for (const SongListRow& row : m_playlists)
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("playlist")},
                           {QStringLiteral("name"), row.name},
                           {QStringLiteral("countText"), songCountText(row.songCount)}};
    return out;
}

void AddToPlaylistController::load() { spawn(loadRun(), QStringLiteral("读取可添加的歌单")); }

QCoro::Task<> AddToPlaylistController::loadRun()
{
    // The controller can be deleted while the coroutine waits. The pointer then turns null, and it
    // is checked before results are stored in members.
    QPointer<AddToPlaylistController> self(this);
    // Marks this run as the newest; the counting loop below compares it before changing the shown
    // rows.
    const quint64 ticket = ++m_loadTicket;
    std::shared_ptr<MusicService> server = m_env.server ? m_env.server() : nullptr;
    QList<SongListRow> found;
    if (server && m_env.playlists) {
        try {
            found = co_await m_env.playlists(server);
        } catch (const std::exception&) {
            // A failed read is treated as no playlists, so the panel still shows its favourites
            // row.
            found.clear();
        }
    }
    if (!self)
        co_return;
    QList<SongListRow> plain;
    for (const SongListRow& row : found)
        if (isPlainPlaylistRow(row))
            plain << row;
    // The playlists are published before the favourites are counted, so that request does not hold
    // them back.
    m_playlists = plain;
    emit rowsChanged();

    int favourites = 0;
    if (server && m_env.favouritesCount) {
        try {
            favourites = co_await m_env.favouritesCount(server);
        } catch (const std::exception&) {
            favourites = 0;
        }
    }
    if (!self)
        co_return;
    m_favourites = favourites;
    emit rowsChanged();

    // Counts the library does not know yet, one playlist after the other.
    for (SongListRow row : plain) {
        // A count of 0 is taken as unknown. A playlist that really is empty is therefore asked
        // about again on each load.
        if (row.songCount != 0 || !m_env.playlistCount)
            continue;
        // Without a current server the remaining counts are given up; the rows keep what they
        // show.
        if (!m_env.server || !m_env.server())
            break;
        int count = 0;
        try {
            count = co_await m_env.playlistCount(server, row);
            // The row is a copy: the count goes to the library through it, and to the shown row
            // separately further down.
            row.songCount = count;
            co_await updateSongList(row);
        } catch (const std::exception&) {
            // A failure costs only this playlist its count, and the loop goes on with the next.
            continue;
        }
        if (!self)
            co_return;
        // Once a newer load has begun, this count is not put on the shown rows, though the library
        // has already been given it.
        if (ticket != m_loadTicket)
            continue;
        // Matched by id and not by position, as m_playlists may have been replaced during the
        // wait.
        for (SongListRow& shown : m_playlists)
            if (shown.itemId == row.itemId)
                shown.songCount = count;
        emit rowsChanged();
    }
}

// Index 3 picks m_playlists.at(2); an index outside the rows does nothing. The ids and the
// playlist are handed over by value, so a later load or setSongIds() does not change an addition
// under way.
void AddToPlaylistController::choose(int index)
{
    if (index == 0) {
        spawn(addToFavouritesRun(m_songIds), QStringLiteral("添加到我喜欢的"));
        return;
    }
    if (index < 1 || index > m_playlists.size())
        return;
    spawn(addToPlaylistRun(m_songIds, m_playlists.at(index - 1)), QStringLiteral("添加到歌单"));
}

QCoro::Task<> AddToPlaylistController::addToPlaylistRun(QStringList songIds, SongListRow playlist)
{
    std::shared_ptr<MusicService> server = m_env.server ? m_env.server() : nullptr;
    // Checked before the popup closes, so a refusal leaves the panel open for another try.
    if (!server || (m_env.networkUsable && !m_env.networkUsable())) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return;
    }
    // The panel goes with the popup layer: nothing below may touch `this`.
    AddToPlaylistEnvironment env = m_env;
    if (env.closePopup)
        co_await env.closePopup();
    // Only songs the playlist does not hold yet are sent, which avoids duplicates. A check that
    // fails or is not provided counts as not held, so the song is sent.
    QStringList missing;
    for (const QString& id : songIds) {
        bool held = false;
        if (env.holds) {
            try {
                held = co_await env.holds(server, playlist, id);
            } catch (const std::exception&) {
                held = false;
            }
        }
        if (!held)
            missing << id;
    }
    showLoading();
    bool done = false;
    try {
        // The list may be empty when all songs were held already; the call is still made and its
        // result decides the toast.
        done = co_await server->updatePlaylist(playlist.itemId, PlaylistUpdate{std::nullopt, missing, {}});
    } catch (const std::exception&) {
        done = false;
    }
    // Reached on success, refusal and exception alike, so the loading display does not stay
    // behind.
    hideLoading();
    if (!done) {
        showErrorToast(appLocalizations().pick(QStringLiteral("Add failed"), QStringLiteral("添加失败")));
        co_return;
    }
    showSuccessToast(appLocalizations().pick(QStringLiteral("Added successfully"), QStringLiteral("添加成功")));
    // The sync is awaited before the event goes out, so that listeners reading the library do so
    // after it.
    if (env.syncPlaylist)
        co_await env.syncPlaylist(server, playlist.itemId);
    appEventBus().fire(SongListChangedEvent{});
}

// Follows the same order as addToPlaylistRun(): refuse when offline, copy the environment, close
// the popup, and from there on use only locals.
QCoro::Task<> AddToPlaylistController::addToFavouritesRun(QStringList songIds)
{
    if (m_env.networkUsable && !m_env.networkUsable()) {
        showPlainToast(AppTexts::offlineOperationRefused());
        co_return;
    }
    AddToPlaylistEnvironment env = m_env;
    if (env.closePopup)
        co_await env.closePopup();
    // An environment without starSongs counts as a failure. The change event is fired whatever the
    // result, and only a failure shows a toast here.
    const bool done = env.starSongs ? co_await env.starSongs(songIds) : false;
    appEventBus().fire(SongListChangedEvent{});
    hideLoading();
    if (!done)
        showErrorToast(AppTexts::operationFailed());
}

void AddToPlaylistController::createPlaylist(const QStringList& songIds)
{
    // The ids are a parameter and not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the end of this statement.
    spawn([](QStringList ids) -> QCoro::Task<> { co_await createOrRenamePlaylist({}, {}, ids); }(songIds),
          QStringLiteral("创建歌单"));
}

} // namespace velorin
