/*
 * Turns the current route, the network state, the playlists and the server's state into sidebar
 * rows, a selection and title bar texts, and turns clicks into router calls or hooks. The sources
 * of change end in the changed signal, after which the getters work out their values afresh; the
 * rows alone are cached and compared before entriesChanged goes out. Positions tie the parts
 * together: makeEntries hands them out, selectedSidebarIndex maps the route back to them and
 * activate acts on them, so the three must agree. The local song count comes from the database in
 * a coroutine and is kept for the tooltip.
 */
#include "app/shell/sidebar_controller.h"

#include "app/models/playlists_model.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "base/app_events.h"
#include "base/network_state.h"
#include "base/relative_time.h"
#include "base/task.h"
#include "database/schema.h"
#include "database/song_store.h"
#include "model/app_localizations.h"
#include "model/background_task_event.h"
#include "model/count_texts.h"
#include "player/page_info.h"
#include "server/auth/crypto_text.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config.h"
#include "server/music_service_manager.h"
#include "server/sync/connection_check.h"
#include "server/sync/sync_events.h"
#include "settings/global_settings.h"

#include <utility>

namespace velorin {
namespace {

// Positions 0 to 8 are the fixed entries and 9 heads the playlists. A further fixed entry means
// moving both constants along with the numbers in makeEntries, selectedSidebarIndex and activate.
constexpr int kPlaylistsExpander = 9;
// From here on a position is this number plus the index in visiblePlaylists: the third visible
// playlist is 12.
constexpr int kFirstPlaylist = 10;

QString pick(const char* en, const char* zh)
{
    return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh));
}

// Plain values in a map let updateEntries compare whole lists by content.
QVariantMap row(int position, const QString& key, const QString& title, bool header = false, bool expander = false)
{
    return {{QStringLiteral("position"), position},
            {QStringLiteral("key"), key},
            {QStringLiteral("title"), title},
            {QStringLiteral("header"), header},
            {QStringLiteral("expander"), expander}};
}

} // namespace

SidebarController::SidebarController(AppRouter& router, ServerSetupModel& setup, PlaylistsModel& playlists,
                                     NetworkState& network, EventBus& bus, Hooks hooks, QObject* parent)
    : QObject(parent), m_router(router), m_setup(setup), m_playlists(playlists), m_network(network),
      m_hooks(std::move(hooks))
{
    m_routes = bus.on<RouteChangedEvent>(this, [this](const RouteChangedEvent& e) { onRouteChanged(e); });
    // The sources below only emit changed; this one connection makes the cached rows follow them
    // all.
    connect(this, &SidebarController::changed, this, &SidebarController::updateEntries);
    connect(&m_setup, &ServerSetupModel::changed, this, &SidebarController::changed);
    connect(&m_playlists, &PlaylistsModel::changed, this, &SidebarController::changed);
    connect(&m_network, &NetworkState::offlineModeChanged, this, &SidebarController::changed);
    connect(&m_network, &NetworkState::networkUsableChanged, this, &SidebarController::changed);
    connect(&m_network, &NetworkState::useBackupLineChanged, this, &SidebarController::changed);
    connect(&m_network, &NetworkState::serverUnreachableChanged, this, &SidebarController::changed);
    connect(&m_router, &AppRouter::stackChanged, this, &SidebarController::changed);
    m_tasks = bus.on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& e) {
        // Only the end of a load matters: while it still runs, the number of stored songs is not
        // final.
        if (e.type == BackgroundTaskType::loadingData && !e.running)
            spawn(refreshMirrorSongs(), QStringLiteral("本地歌曲数量"));
    });
    m_servers = bus.on<ServerChangedEvent>(this, [this](const ServerChangedEvent&) {
        spawn(refreshMirrorSongs(), QStringLiteral("本地歌曲数量"));
    });
    m_syncEnded = bus.on<LibrarySyncEndedEvent>(this, [this](const LibrarySyncEndedEvent& e) {
        // One unreadable item is enough to call the copy short, even when the synchronisation ran
        // to its end.
        const bool copyShort = e.serverDidNotAnswer || e.failed || e.unreadableItems > 0;
        // A complete copy with no shortfall on record alters nothing on screen, so no signal is
        // sent.
        if (!copyShort && !m_shortfall)
            return;
        // There is one slot for the last end, whichever server it belongs to; currentShortfall
        // compares the ids before anything is shown. A later complete end empties it.
        m_shortfall = copyShort ? std::optional(e) : std::nullopt;
        emit changed();
    });
    // The first count is asked for here, since no event need arrive before the tooltip is read;
    // until it is there the count is 0.
    spawn(refreshMirrorSongs(), QStringLiteral("本地歌曲数量"));
}

// Counts the stored songs of the current server's section and keeps the number for statusTooltip.
// Without a server or a database the earlier number stays and nothing is signalled.
QCoro::Task<> SidebarController::refreshMirrorSongs()
{
    // The controller may be destroyed while the count is awaited; the guarded pointer then turns
    // null and no member is touched.
    QPointer<SidebarController> self(this);
    const std::shared_ptr<ServerConfig> current = server();
    if (!current || !appDatabase())
        co_return;
    const qint64 songs = co_await countSongsOfSection(rowSectionKey(*current), current->id());
    // The order matters: self is tested before server(), which reads members. A count that arrives
    // after a switch belongs to the former server and is dropped; the switch starts a count of its
    // own.
    if (!self || server() != current)
        co_return;
    m_mirrorSongs = songs;
    emit changed();
}

// Follows the router's events to know the route on top. Changed is sent for each kind of event,
// even where the route stays, because backEnabled also depends on the depth of the stack.
void SidebarController::onRouteChanged(const RouteChangedEvent& event)
{
    switch (event.type) {
    case RouteChangedType::didPush:
        m_currentRoute = event.route;
        break;
    // The route under the popped one becomes current. Without one the last known route is kept, so
    // the selection does not jump to the home entry.
    case RouteChangedType::didPop:
        if (event.previousRoute)
            m_currentRoute = event.previousRoute;
        break;
    case RouteChangedType::didRemove:
    case RouteChangedType::didReplace:
        break;
    }
    emit changed();
}

// The hook, when set, replaces the configuration altogether. Null means that no server is current,
// and callers must test for it.
std::shared_ptr<ServerConfig> SidebarController::server() const
{
    if (m_hooks.currentServer)
        return m_hooks.currentServer();
    const MusicServiceConfig* config = musicServiceManager().configuration();
    return config ? currentServerInConfig(*config) : nullptr;
}

// Hands out a reference, not a copy: the toggle in choosePlaylistMenu writes through it into the
// settings object itself.
PlayerSettings& SidebarController::playerSettings() const
{
    return m_hooks.playerSettings ? m_hooks.playerSettings() : GlobalSettings::instance().player;
}

bool SidebarController::allPlaylistsShown() const
{
    return playerSettings().showAllSongList;
}

// Keeps the model's order, because positions are indexes into this list. With owners a, b, a and
// the user a, the first and third playlists remain, at positions 10 and 11.
QList<SongListRow> SidebarController::visiblePlaylists() const
{
    const QList<SongListRow>& all = m_playlists.playlists();
    if (allPlaylistsShown())
        return all;
    const std::shared_ptr<ServerConfig> current = server();
    const std::shared_ptr<ServerCredentials> credentials = current ? currentCredentials(*current) : nullptr;
    QList<SongListRow> own;
    // Without credentials no owner can match, so the list is empty and only the row that heads the
    // playlists is left.
    if (!credentials)
        return own;
    for (const SongListRow& playlist : all)
        if (playlist.owner == credentials->username)
            own.append(playlist);
    return own;
}

QVariantList SidebarController::entries() const
{
    // Built at the first read, which is why the cache is mutable.
    if (!m_entries)
        m_entries = makeEntries();
    return *m_entries;
}

void SidebarController::updateEntries()
{
    // Nobody has read the rows yet; the first read will build them from the state of that time.
    if (!m_entries)
        return;
    QVariantList made = makeEntries();
    // Many changes, such as a new route, leave the rows as they were. Stopping here keeps the pane
    // from rebuilding them.
    if (made == *m_entries)
        return;
    m_entries = std::move(made);
    emit entriesChanged();
}

// Builds all rows from the present settings and playlists. Headers have position -1 and an empty
// key; the playlists' head also has an empty key but a position of its own.
QVariantList SidebarController::makeEntries() const
{
    QVariantList rows{
        row(0, QStringLiteral("/"), pick("Suggestion", "推荐")),
        row(-1, QString(), pick("Music Library", "音乐库"), true),
        row(1, QStringLiteral("/songs/all"), pick("Songs", "歌曲")),
        row(2, QStringLiteral("/albums"), pick("Albums", "专辑")),
        row(3, QStringLiteral("/artists"), pick("Artists", "歌手")),
        row(4, QStringLiteral("/folders"), pick("Folders", "文件夹")),
        row(5, QStringLiteral("/genres"), pick("Genres", "流派")),
        row(-1, QString(), pick("Personal", "个人"), true),
        row(6, QStringLiteral("/songs/favorites"), pick("Favorites", "我喜欢的")),
        row(7, QStringLiteral("/songs/local"), pick("Local", "本地音乐")),
        row(8, QStringLiteral("/downloads"), pick("Download Manage", "下载管理")),
        row(kPlaylistsExpander, QString(),
            allPlaylistsShown() ? pick("All Playlists", "全部歌单") : pick("Playlists", "我的歌单"), false, true),
    };
    const QList<SongListRow> playlists = visiblePlaylists();
    // The index must come from the same list that selectedSidebarIndex and activatePlaylist
    // search, or a click would open a different playlist.
    for (qsizetype i = 0; i < playlists.size(); ++i)
        rows.append(row(kFirstPlaylist + int(i), QStringLiteral("/songs/playlist/") + playlists[i].itemId, playlists[i].name));
    return rows;
}

// Empty both before the first route and for a route without a name. Comparing an empty optional
// with a string gives false, so such a route matches none of the names tested by the callers.
std::optional<QString> SidebarController::routeName() const
{
    return m_currentRoute ? m_currentRoute->name : std::nullopt;
}

// Maps the route back to a position: by name first, and for the shared songs page by its type
// argument. Before the first route the home entry counts as selected.
int SidebarController::selectedSidebarIndex() const
{
    if (!m_currentRoute || m_currentRoute->name == QStringLiteral("/"))
        return 0;
    const std::optional<QString> name = routeName();
    if (name == QStringLiteral("songs")) {
        const QString type = m_currentRoute->arguments.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("all_music"))
            return 1;
        if (type == QLatin1String("folder"))
            return 4;
        if (type == QLatin1String("starred_music"))
            return 6;
        if (type == QLatin1String("local_music"))
            return 7;
        if (type == QLatin1String("song_list")) {
            const QString id = m_currentRoute->arguments.value(QStringLiteral("id")).toString();
            const QList<SongListRow> playlists = visiblePlaylists();
            for (qsizetype i = 0; i < playlists.size(); ++i)
                if (playlists[i].itemId == id)
                    return kFirstPlaylist + int(i);
            // The open playlist may be absent from the visible ones, for instance another user's
            // after the toggle; the head of the group, 9, is marked instead.
            return kPlaylistsExpander;
        }
        // Other song lists, such as an album's, fall under Songs.
        return 1;
    }
    if (name == QStringLiteral("albums"))
        return 2;
    if (name == QStringLiteral("artists"))
        return 3;
    if (name == QStringLiteral("downloads"))
        return 8;
    if (name == QStringLiteral("genres"))
        return 5;
    // Pages such as the settings have no entry. selectedIndex then gives 0 while selectionVisible
    // is false, so the 0 must not be read as home.
    return -1;
}

bool SidebarController::showsEntryList(int position) const
{
    if (selectedSidebarIndex() != position)
        return false;
    // An album's or an artist's songs mark "Songs" too, but they are not its list: the click opens it.
    if (position == 1 && routeName() == QStringLiteral("songs"))
        return m_currentRoute->arguments.value(QStringLiteral("type")).toString() == QLatin1String("all_music");
    return true;
}

// Asking has an effect: without a server the setup is shown, so call this only in answer to a
// user's action.
bool SidebarController::requireServer()
{
    if (server())
        return true;
    m_setup.setShowSetup(true);
    return false;
}

// Packs the page's description into the location's parameters. The type words passed in are the
// ones selectedSidebarIndex looks for, so a new type needs a branch there too if it has its own
// entry.
void SidebarController::pushSongs(const QString& type, const QString& title, const QString& subTitle, const QString& id,
                                  bool smart)
{
    const PageInfo info{type, title, subTitle, id, smart};
    m_router.push(AppRouter::locationOf(QStringLiteral("/songs"), info.toJson()));
}

void SidebarController::activate(int position)
{
    if (position >= kFirstPlaylist) {
        activatePlaylist(position);
        return;
    }
    // The order counts: the playlists' head is left out before requireServer could open the
    // chooser, and a list already on screen is not pushed a second time.
    if (position == kPlaylistsExpander || !requireServer() || showsEntryList(position))
        return;
    switch (position) {
    case 0:
        m_router.go(QStringLiteral("/"));
        break;
    case 1:
        pushSongs(QStringLiteral("all_music"), pick("Songs", "全部音乐"));
        break;
    case 2:
        m_router.push(QStringLiteral("/albums"));
        break;
    case 3:
        m_router.push(QStringLiteral("/artists"));
        break;
    case 4:
        pushSongs(QStringLiteral("folder"), pick("Root folder", "根目录"));
        break;
    case 5:
        m_router.pushNamed(QStringLiteral("genres"));
        break;
    case 6:
        pushSongs(QStringLiteral("starred_music"), pick("Favorite Songs", "我喜欢的音乐"));
        break;
    case 7:
        pushSongs(QStringLiteral("local_music"), pick("Local", "本地音乐"));
        break;
    case 8:
        m_router.push(QStringLiteral("/downloads"));
        break;
    // A header's -1 matches no case, so it opens no page.
    default:
        break;
    }
}

void SidebarController::activatePlaylist(int position)
{
    const QList<SongListRow> playlists = visiblePlaylists();
    const qsizetype index = position - kFirstPlaylist;
    // A click can refer to a row that has since gone: with two playlists, position 12 gives index
    // 2 and is ignored.
    if (index < 0 || index >= playlists.size())
        return;
    const SongListRow& playlist = playlists[index];
    const int selected = selectedSidebarIndex();
    // Compares ids to see whether this playlist is already open. The upper bound is needed because
    // selectedSidebarIndex reads the visible list again by itself.
    if (selected >= kFirstPlaylist && selected - kFirstPlaylist < playlists.size()
        && playlists[selected - kFirstPlaylist].itemId == playlist.itemId)
        return;
    QString subTitle;
    const std::shared_ptr<ServerConfig> current = server();
    // The creation time is shown for this server type only, and left out when the playlist has no
    // valid one.
    if (current && current->serverType == MusicServerType::audioStation && playlist.createTime.isValid()) {
        const QDateTime now = m_hooks.now ? m_hooks.now() : QDateTime::currentDateTime();
        subTitle = pick("Created at: ", "创建于 ") + relativeTime(playlist.createTime, now, appLocalizations().isChinese());
    }
    // A playlist that carries rules is opened as a smart one.
    pushSongs(QStringLiteral("song_list"), playlist.name, subTitle, playlist.itemId, playlist.rules.has_value());
}

void SidebarController::openLibrarySettings()
{
    if (!requireServer())
        return;
    const std::shared_ptr<ServerConfig> current = server();
    // The server is fetched again after the check, so null is still handled, with an empty id.
    m_router.pushNamed(QStringLiteral("librarySettings"), {{QStringLiteral("id"), current ? current->id() : QString()}});
}

// Builds the menu for the current server. The keys are the words choosePlaylistMenu compares, so
// both must change together.
QVariantList SidebarController::playlistMenu() const
{
    auto entry = [](const char* key, const QString& title) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("title"), title}};
    };
    const std::shared_ptr<ServerConfig> current = server();
    QVariantList menu{entry("create", pick("Create Playlist", "创建歌单"))};
    // Import is missing only when the server has a client and works in direct mode; with no server
    // at all it is listed.
    if (!current || !current->client || !current->directMode) {
        menu.append(entry("import", pick("Import Playlist", "导入歌单")));
    }
    menu.append(entry("", QString()));
    // Other server types get no toggle, though the setting behind it still decides which playlists
    // they show.
    if (current && (current->serverType == MusicServerType::subsonic || current->serverType == MusicServerType::navidrome))
        menu.append(entry("toggle", allPlaylistsShown() ? pick("Show Personal Playlists", "显示个人歌单")
                                                        : pick("Show All Playlists", "显示全部歌单")));
    menu.append(entry("sync", pick("Synchronize playlists data", "同步歌单数据")));
    menu.append(entry("reorder", pick("Custom Sorting", "自定义排序")));
    return menu;
}

bool SidebarController::openPlaylistMenu()
{
    return requireServer();
}

// Carries out the entry with this key. Actions without a hook do nothing, and neither does the
// separator's empty key.
void SidebarController::choosePlaylistMenu(const QString& key)
{
    if (key == QLatin1String("create")) {
        if (m_hooks.createPlaylist)
            m_hooks.createPlaylist();
    } else if (key == QLatin1String("import")) {
        if (m_hooks.importPlaylist)
            m_hooks.importPlaylist();
    } else if (key == QLatin1String("toggle")) {
        // kept in memory; written with the next save of the player settings
        playerSettings().showAllSongList = !playerSettings().showAllSongList;
        // The setting itself sends no signal here, so this is what brings the new rows, the head's
        // other title and the menu's other wording.
        emit changed();
    } else if (key == QLatin1String("sync")) {
        // Each request carries a freshly drawn id of six characters.
        if (m_hooks.syncPlaylists)
            m_hooks.syncPlaylists(randomAlnum(6));
    } else if (key == QLatin1String("reorder")) {
        m_router.pushNamed(QStringLiteral("playlistsReorder"));
    }
}

// Until this is called with true, back stays disabled even when there are pages to pop.
void SidebarController::setShellReady(bool ready)
{
    m_shellReady = ready;
    emit changed();
}

bool SidebarController::backEnabled() const
{
    return m_shellReady && m_router.canPop();
}

// Off while the theme page is on top, which also keeps openTheme from stacking the page on itself.
bool SidebarController::themeEnabled() const
{
    return routeName() != QStringLiteral("themeSettings");
}

bool SidebarController::settingsEnabled() const
{
    return routeName() != QStringLiteral("settings");
}

// Tests the stack itself, as a call can come when there is nothing left to pop. Changed is sent
// either way, so the button's state is read again.
void SidebarController::back()
{
    if (m_router.canPop())
        m_router.pop();
    emit changed();
}

void SidebarController::openOffline()
{
    // If the settings are already on top, openSettings does nothing, and neither does the click.
    if (m_network.offlineMode())
        openSettings();
    else
        reconnect();
}

void SidebarController::reconnect()
{
    if (m_hooks.reconnect)
        m_hooks.reconnect();
}

void SidebarController::openUpdate()
{
    if (m_hooks.showUpdateDialog)
        m_hooks.showUpdateDialog();
}

void SidebarController::openTheme()
{
    if (themeEnabled())
        m_router.push(QStringLiteral("/settings/theme"));
}

void SidebarController::openSettings()
{
    if (settingsEnabled())
        m_router.push(QStringLiteral("/settings"));
}

// Joins the state of the line and the library's size or scan. The first state that applies wins:
// offline mode and a missing network come before the server's silence, which comes before the
// choice of line.
QString SidebarController::statusTooltip() const
{
    QString line;
    if (m_network.offlineMode())
        line = pick("Offline Mode", "离线模式");
    else if (!m_network.isNetworkUsable())
        line = pick("No network", "无网络连接");
    else if (serverUnreachable())
        line = serverUnreachableText();
    else if (m_network.useBackupLine())
        line = pick("Backup network", "备用线路");
    else
        line = pick("Main network", "主线路");
    const std::shared_ptr<ServerConfig> current = server();
    // Filled only if the server has reported its information with a scan status; otherwise the
    // count below comes from the local copy.
    const std::optional<ScanStatus> scan = current && current->info ? current->info->scanStatus : std::nullopt;
    QString status;
    if (scan && scan->scanning)
        status = pick("Scanning", "扫描中");
    else if (scan && scan->count.value_or(0) > 0)
        status = songCountText(*scan->count);
    else
        status = songCountText(m_mirrorSongs);
    return line + QStringLiteral(", ") + status;
}

bool SidebarController::networkOffline() const { return !m_network.isNetworkUsable(); }

// Without a usable network the silence says nothing about the server, and without a current server
// there is none to blame; both give false.
bool SidebarController::serverUnreachable() const
{
    return m_network.isNetworkUsable() && m_network.serverUnreachable() && server();
}

// The recorded end may be another server's. It is hidden, not cleared, so it shows again if the
// user returns to that server before another synchronisation ends.
std::optional<LibrarySyncEndedEvent> SidebarController::currentShortfall() const
{
    const std::shared_ptr<ServerConfig> current = server();
    if (!current || !m_shortfall || current->id() != m_shortfall->serverId)
        return std::nullopt;
    return m_shortfall;
}

// Leaves the badge to the more pressing states: with no usable network or a silent server this is
// false even when the copy is short.
bool SidebarController::libraryCopyUnfinished() const
{
    return m_network.isNetworkUsable() && !m_network.serverUnreachable() && currentShortfall();
}

// Makes the title bar's wording, with one badge for several states. The branches run from the most
// to the least pressing, so an end that both failed and met 3 unreadable items is shown as failed.
QVariantMap SidebarController::texts() const
{
    const bool chosen = m_network.offlineMode();
    const bool noAnswer = serverUnreachable();
    // Read through libraryCopyUnfinished so that the wording and the property of that name cannot
    // disagree.
    const std::optional<LibrarySyncEndedEvent> shortfall = libraryCopyUnfinished() ? currentShortfall() : std::nullopt;
    QString badge;
    QString badgeTip;
    QString glyph = QStringLiteral("cloud_off");
    if (chosen) {
        badge = pick("Offline Mode", "离线模式");
        badgeTip = pick("Offline mode is on: only what is stored here plays", "离线模式已开启：只播放本机保存的内容");
    } else if (noAnswer) {
        badge = serverUnreachableText();
        badgeTip = pick("The server does not answer: the library shows what is stored here, and the program tries "
                        "again by itself. Click to reconnect now",
                        "服务器没有响应：资料库显示本机保存的内容，程序会自动重试。点击立即重新连接");
    } else if (shortfall && shortfall->serverDidNotAnswer) {
        glyph = QStringLiteral("sync");
        badge = pick("Library copy incomplete, it will be finished", "资料库副本不完整，稍后将自动补全");
        badgeTip = pick("The server stopped answering while the library was copied to this computer. The copy goes "
                        "on by itself where it stopped. Click to go on now",
                        "复制资料库到本机时服务器停止了响应。程序会从中断处自动继续复制。点击立即继续");
    } else if (shortfall && shortfall->failed) {
        glyph = QStringLiteral("sync");
        // A reason of a line or two: the log holds the whole of it.
        constexpr qsizetype kReasonChars = 160;
        // Cuts at 159 characters and adds the ellipsis, 160 in all; a reason of exactly 160 is
        // left whole.
        const QString reason = shortfall->failure.size() > kReasonChars
            ? shortfall->failure.left(kReasonChars - 1) + QChar(0x2026)
            : shortfall->failure;
        badge = pick("Library copy failed, it will be tried again", "资料库同步失败，稍后将自动重试");
        badgeTip = appLocalizations().pick(
            QStringLiteral("Copying the library to this computer failed: %1. The program tries again by itself, going "
                           "on where it stopped. Click to try now")
                .arg(reason),
            QStringLiteral("复制资料库到本机失败：%1。程序会自动重试，从中断处继续。点击立即重试").arg(reason));
    } else if (shortfall) {
        // Neither silence nor failure is left here, so by the rule for recording a shortfall at
        // least one item was unreadable.
        glyph = QStringLiteral("warning");
        badge = pick("Part of the library could not be read", "部分资料库内容无法读取");
        // Both languages are filled in before the choice because their arguments differ: English
        // needs the singular or plural word, Chinese just the number.
        badgeTip = appLocalizations().pick(
            QStringLiteral("The server sent %1 that this program cannot read. What this computer holds of them is "
                           "kept, and they are asked for again at the next synchronisation")
                .arg(englishCount(shortfall->unreadableItems, QStringLiteral("item"), QStringLiteral("items"))),
            QStringLiteral("服务器发来的 %1 项内容本程序无法读取。本机已保存的相应内容保持不变，下次同步时会重新获取")
                .arg(shortfall->unreadableItems));
    } else {
        // Also reached when nothing is wrong, since the map always holds a badge text;
        // networkOffline, serverUnreachable and libraryCopyUnfinished tell whether it applies.
        badge = pick("Offline", "离线");
        badgeTip = pick("No network: the library shows what is stored here. Click to reconnect",
                        "没有网络：资料库显示本机保存的内容。点击重新连接");
    }
    return {{QStringLiteral("title"), QStringLiteral("Velorin")},
            {QStringLiteral("reconnect"), pick("Reconnect", "重新连接")},
            {QStringLiteral("offline"), badge},
            {QStringLiteral("offlineTip"), badgeTip},
            {QStringLiteral("offlineGlyph"), glyph},
            {QStringLiteral("newVersion"), pick("New version available", "有新版本")},
            {QStringLiteral("theme"), pick("Theme", "主题")},
            {QStringLiteral("settings"), pick("Settings", "设置")},
            {QStringLiteral("back"), pick("Back", "返回")}};
}

} // namespace velorin
