/*
 * Backs one server's management page: it turns the server record found for the page's id into
 * display strings and runs what the user asks of it. setServerId puts the record in m_server,
 * which the getters read and the actions change and save. Slow work runs in spawned coroutines
 * that hold a QPointer to the controller and test it after a wait, since the page may close
 * meanwhile; the refreshes also compare m_server, as the page may have moved to another server.
 * The properties that can change share one signal, so a single changed() makes QML read them all
 * again.
 */
#include "pages/library/library_management_controller.h"

#include "app/pictures/app_pictures.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "pages/navigation/page_router.h"
#include "base/app_events.h"
#include "base/logging.h"
#include "base/network_state.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/toast/toasts.h"
#include "database/schema.h"
#include "model/app_localizations.h"
#include "pages/library/stored_server.h"
#include "model/background_task_event.h"
#include "pages/library/library_list_controller.h"
#include "pages/server_setup/sign_in_form_rules.h"
#include "player/player_backend.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/config/music_server_saved_event.h"
#include "server/config/music_server_settings.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/data/data_support.h"
#include "server/music_service.h"
#include "server/music_service_manager.h"
#include "server/removal/server_removal.h"
#include "server/sync/connection_check.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "app/flags/app_flags.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velorin {
namespace {

// Built once, in the constructor, and handed out through a CONSTANT property: a language chosen
// later shows only in a controller made after it.
QVariantMap managementTexts()
{
    const AppLocalizations& t = appLocalizations();
    auto p = [&t](const char* en, const char* zh) { return t.pick(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {
        {QStringLiteral("libraryList"), p("Library List", "资料库列表")},
        {QStringLiteral("add"), p("Add", "添加")},
        {QStringLiteral("refresh"), p("Refresh", "刷新")},
        {QStringLiteral("songs"), p("Songs", "歌曲")},
        {QStringLiteral("albums"), p("Albums", "专辑")},
        {QStringLiteral("artists"), p("Artists", "歌手")},
        {QStringLiteral("playlists"), p("Playlists", "歌单")},
        {QStringLiteral("useThisLibrary"), p("Use This Library", "使用此资料库")},
        {QStringLiteral("userSettings"), p("User Settings", "用户设置")},
        {QStringLiteral("username"), p("Username", "用户名")},
        {QStringLiteral("password"), p("Password", "密码")},
        {QStringLiteral("libraryManagement"), p("Library Management", "资料库管理")},
        {QStringLiteral("syncNow"), p("Sync Now", "立即同步")},
        {QStringLiteral("directMode"), p("Direct Mode", "直连模式")},
        {QStringLiteral("currentSection"), p("Current Section", "当前分区")},
        {QStringLiteral("alias"), p("Alias", "别名")},
        {QStringLiteral("serverUrls"), p("Server URLs", "连接线路")},
        {QStringLiteral("deleteLibrary"), p("Delete Library", "删除资料库")},
    };
}

QString unknownText() { return appLocalizations().pick(QStringLiteral("Unknown"), QStringLiteral("未知")); }

// A server that is not the current one may have no client yet: the page makes it one.
std::shared_ptr<MusicService> pageClient(ServerConfig& server)
{
    if (server.client)
        return server.client;
    // serviceFor needs the shared HTTP client. Until there is one the answer is null, and
    // refreshServerInfo ends without asking anything.
    if (musicServiceManager().httpClient())
        return serviceFor(server, musicServiceManager().httpClient());
    return nullptr;
}

} // namespace

LibraryManagementController::LibraryManagementController(QObject* parent) : QObject(parent), m_texts(managementTexts())
{
    m_tasks = appEventBus().on<BackgroundTaskEvent>(this, [this](const BackgroundTaskEvent& event) {
        // An event without text keeps the last progress line, so the line does not vanish between
        // two steps. syncProgress() hides it anyway once no sync id is set.
        if (!event.text.isEmpty())
            m_syncProgress = event.text;
        // Loading that has stopped may have changed the rows in the database, so the mirror's
        // counts are read again. The finished progress line goes first, or the next sync would
        // start with it.
        if (event.type == BackgroundTaskType::loadingData && !event.running) {
            m_syncProgress.clear();
            spawn(refreshMirrorCounts(), QStringLiteral("资料库数量"));
        }
        // Other kinds of task without a text alter nothing shown here, and QML is spared reading
        // every property again.
        if (event.type == BackgroundTaskType::connectServer || event.type == BackgroundTaskType::loadingData
            || !event.text.isEmpty())
            emit changed();
    });
    m_hosts = appEventBus().on<ServerLineChangedEvent>(this, [this](const ServerLineChangedEvent&) { emit changed(); });
    m_saved = appEventBus().on<MusicServerSavedEvent>(this, [this](const MusicServerSavedEvent&) { emit changed(); });
}

LibraryManagementController::~LibraryManagementController() = default;

MusicServiceConfig* LibraryManagementController::configuration() const
{
    return m_config ? m_config : musicServiceManager().configuration();
}

// QML hands over a plain QObject. The result is null when none was set, when it has been destroyed
// or when it is of another type, so callers test it.
ServerSetupModel* LibraryManagementController::setup() const { return qobject_cast<ServerSetupModel*>(m_setup.data()); }

// Also called by setConfiguration with the unchanged id, to look the server up in the new
// configuration. An id that is not stored leaves m_server null: title() then gives "Library" and
// serverHeader() "Unknown Unknown".
void LibraryManagementController::setServerId(const QString& id)
{
    m_id = id;
    m_server = storedServer(m_config, id);
    m_mirror.reset();
    emit changed();
    if (m_server)
        refresh(false);
}

bool LibraryManagementController::isCurrent() const
{
    const MusicServiceConfig* config = configuration();
    // An unset current id equals no string, so while nothing is selected no page counts as the
    // current one.
    return config && config->currentServerId == m_id;
}

QString LibraryManagementController::title() const
{
    if (m_server)
        return serverListTitle(*m_server);
    return appLocalizations().pick(QStringLiteral("Library"), QStringLiteral("资料库"));
}

QUrl LibraryManagementController::kindLogo() const
{
    return m_server ? pictureUrl(serverKindLogoFile(m_server->serverType)) : QUrl();
}

QString LibraryManagementController::serverHeader() const
{
    const QString kind = m_server ? serverKindDisplayName(m_server->serverType) : unknownText();
    // Kind and version fall back separately: before the status has arrived, a server of a known
    // kind shows that kind followed by "Unknown".
    const std::optional<QString> version = m_server && m_server->info ? m_server->info->serverVersion : std::nullopt;
    return kind + u' ' + (version && !version->isEmpty() ? *version : unknownText());
}

QString LibraryManagementController::countText(const std::optional<qint64>& n)
{
    return n ? QString::number(*n) : unknownText();
}

QString LibraryManagementController::countOrMirror(const std::optional<qint64>& server,
                                                   qint64 SectionCounts::*mirrored) const
{
    // Only an unset total goes on to the mirror. A server that answers 0 albums shows "0" even if
    // the mirror holds 12; with no answer the page shows "12".
    if (server)
        return countText(server);
    if (m_mirror)
        return QString::number((*m_mirror).*mirrored);
    return unknownText();
}

QString LibraryManagementController::songCount() const
{
    // A count of 0 from a status that failed to tell one is no count either.
    std::optional<qint64> count;
    // value_or(0) treats an unset count and a 0 alike: with a scan count of 0 and 350 mirrored
    // songs the page shows 350. The other three totals have no such test.
    if (m_server && m_server->info && m_server->info->scanStatus && m_server->info->scanStatus->count.value_or(0) > 0)
        count = m_server->info->scanStatus->count;
    return countOrMirror(count, &SectionCounts::songs);
}

QString LibraryManagementController::albumCount() const { return countOrMirror(m_albums, &SectionCounts::albums); }
QString LibraryManagementController::artistCount() const { return countOrMirror(m_artists, &SectionCounts::artists); }
QString LibraryManagementController::playlistCount() const
{
    return countOrMirror(m_playlists, &SectionCounts::playlists);
}

QCoro::Task<> LibraryManagementController::refreshMirrorCounts()
{
    QPointer<LibraryManagementController> self(this);
    const std::shared_ptr<ServerConfig> server = m_server;
    if (!server)
        co_return;
    const SectionCounts counts = co_await sectionCounts(rowSectionKey(*server), server->id());
    // The query may end after the page has closed or taken another server, and its counts would
    // then stand under the wrong name. self is tested first, because m_server cannot be read once
    // the controller is gone.
    if (!self || m_server != server)
        co_return;
    // An empty mirror is one not synchronised yet: it tells nothing of the server's library.
    if (counts.songs > 0)
        m_mirror = counts;
    else
        m_mirror.reset();
    emit changed();
}

bool LibraryManagementController::showUse() const { return m_server && !isCurrent() && !AppFlags::instance().tvMode(); }

QString LibraryManagementController::username() const
{
    if (!m_server)
        return unknownText();
    const auto credentials = currentCredentials(*m_server);
    return credentials && !credentials->username.isEmpty() ? credentials->username : unknownText();
}

bool LibraryManagementController::showSync() const { return m_server && !m_server->directMode; }

// Asks the shared sync service whether any sync has an id, without looking at which server is
// being copied. It can be true on the page of a server that is not being synchronised.
bool LibraryManagementController::syncRunning() const { return bool(librarySyncService().syncId); }

bool LibraryManagementController::showSection() const
{
    return m_server && m_server->sections && !m_server->sections->isEmpty() && m_server->selectedSectionKey;
}

QVariantList LibraryManagementController::sections() const
{
    QVariantList out;
    if (!m_server || !m_server->sections)
        return out;
    // selectedSectionKey is optional and equals no key while unset, so then no entry is marked as
    // selected.
    for (const MSSection& section : *m_server->sections)
        out << QVariantMap{{QStringLiteral("key"), section.key},
                           {QStringLiteral("title"), section.title},
                           {QStringLiteral("selected"), m_server->selectedSectionKey == section.key}};
    return out;
}

QString LibraryManagementController::sectionTitle() const
{
    if (m_server && m_server->sections)
        for (const MSSection& section : *m_server->sections)
            if (m_server->selectedSectionKey == section.key)
                return section.title;
    // a stored key that names no section any more
    return unknownText();
}

QString LibraryManagementController::alias() const
{
    if (m_server && m_server->nickname && !m_server->nickname->isEmpty())
        return *m_server->nickname;
    return appLocalizations().pick(QStringLiteral("Not Set"), QStringLiteral("未设置"));
}

QString LibraryManagementController::serverUrl() const
{
    // The line in use is asked of the client, so a server without one shows "Unknown". No client
    // is made here, since QML calls this getter again on each changed().
    if (!m_server || !m_server->client)
        return unknownText();
    const QString url = m_server->client->currentBaseUrl();
    return url.isEmpty() ? unknownText() : maskUrl(url);
}

void LibraryManagementController::refresh(bool force) { spawn(refreshServerInfo(force), QStringLiteral("刷新资料库信息")); }

// Goes from cheap to costly: the mirror's counts from the database, a login if the client is not
// connected, the server's status, then the four totals. The local shared pointers keep server and
// client alive through the waits even if the page drops its own. Without a client nothing runs,
// the mirror's counts included.
QCoro::Task<> LibraryManagementController::refreshServerInfo(bool force)
{
    QPointer<LibraryManagementController> self(this);
    const std::shared_ptr<ServerConfig> server = m_server;
    const std::shared_ptr<MusicService> client = server ? pageClient(*server) : nullptr;
    if (!client)
        co_return;
    spawn(refreshMirrorCounts(), QStringLiteral("资料库数量"));
    // The album total stands for the artist and playlist ones too, as one run stores all three
    // together. An album request that failed leaves it unset, so the next unforced refresh asks
    // again.
    const bool known = server->info && server->info->scanStatus && m_albums;
    if (!force && known)
        co_return;
    m_busy = true;
    emit changed();
    // The page let go of its server (a removal that is still deleting its rows, or another
    // server's page): nothing more is asked of it.
    const auto letGo = [&] { return !self || self->m_server != server; };
    if (!client->isConnected()) {
        bool ok = false;
        try {
            ok = co_await client->login();
        } catch (...) {
            logError(QStringLiteral("登录失败：") + maskSecrets(describeError(std::current_exception())));
        }
        if (letGo())
            co_return;
        if (!ok) {
            // A login that threw and one that answered false both end here: the busy mark is taken
            // back and the totals held so far stay.
            m_busy = false;
            emit changed();
            co_return;
        }
    }
    // The song count and the version come with the server's status (Subsonic lists no totals).
    try {
        // kept on the page's server too: the client may hold a copy of its configuration
        MusicServerInfo info = co_await client->getServerInfo();
        if (!letGo())
            server->info = std::move(info);
    } catch (...) {
        // A failed status does not end the refresh. The info held before stays, and the totals
        // below are still asked for.
        logError(QStringLiteral("获取服务器信息失败：") + maskSecrets(describeError(std::current_exception())));
    }
    if (letGo())
        co_return;
    // Only the total of each answer is used, so the smallest page will do. QCoro tasks start when
    // they are called, not when awaited: making all four before the first co_await lets the
    // requests overlap instead of queueing.
    auto songs = client->getSongs(SongQuery{1, 1});
    auto albums = client->getAlbums(AlbumQuery{1, 1});
    ArtistQuery artistQuery;
    artistQuery.pageSize = 1;
    auto artists = client->getArtists(artistQuery);
    auto playlists = client->getPlaylists(1);
    // Turns a failure into an unset total, so one failed request does not cost the others: if
    // albums fail and artists answer 40, the artists show 40 and the albums fall back to the
    // mirror. The task is taken by reference, which holds because the four are locals of the
    // awaiting coroutine.
    auto totalOf = [](auto& task) -> QCoro::Task<std::optional<qint64>> {
        try {
            co_return (co_await task).total;
        } catch (...) {
            logError(QStringLiteral("获取资料库数量失败：") + maskSecrets(describeError(std::current_exception())));
            co_return std::nullopt;
        }
    };
    const auto songTotal = co_await totalOf(songs);
    const auto albumTotal = co_await totalOf(albums);
    const auto artistTotal = co_await totalOf(artists);
    const auto playlistTotal = co_await totalOf(playlists);
    if (letGo())
        co_return;
    // Must come after getServerInfo, whose answer replaces the whole info and with it any count
    // written earlier. Without an info the total has no place to go, and songCount() uses the
    // mirror.
    if (songTotal && server->info) {
        if (!server->info->scanStatus)
            server->info->scanStatus = ScanStatus{};
        server->info->scanStatus->count = songTotal;
    }
    // Stored even when unset: a request that failed clears the former total, so the page shows the
    // mirror's count rather than an outdated one.
    m_albums = albumTotal;
    m_artists = artistTotal;
    m_playlists = playlistTotal;
    m_busy = false;
    emit changed();
}

void LibraryManagementController::resetPlayback(bool)
{
    PlayerService& service = PlayerService::instance();
    if (auto* queue = dynamic_cast<PlayQueueController*>(service.queueController()))
        queue->clearQueue();
    // Clearing the queue above does not depend on the player, but pausing needs one that is ready.
    // The pause is spawned, not awaited, so callers go on before it has taken effect.
    if (service.ready())
        if (PlayerBackend* player = service.activePlayer())
            spawn(player->pause(), QStringLiteral("暂停播放"));
}

QCoro::Task<> LibraryManagementController::confirm(QString message, bool danger, std::function<void()> onConfirm)
{
    QPointer<LibraryManagementController> self(this);
    QVariantMap properties{{QStringLiteral("title"), appLocalizations().tips()}, {QStringLiteral("message"), message}};
    if (danger)
        properties.insert(QStringLiteral("confirmColor"), QColor(0xe5, 0x39, 0x35));
    const auto answer = co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("ConfirmDialog"), properties, true);
    // A dialog closed without an answer counts as a no. The callbacks capture a bare `this`, which
    // holds only because self is tested right before the call with no wait in between.
    if (self && answer && answer->toBool())
        onConfirm();
}

QCoro::Task<> LibraryManagementController::decideSyncAndOfferHome(QString sectionKey)
{
    QPointer<LibraryManagementController> self(this);
    const std::shared_ptr<ServerConfig> server = m_server;
    const auto current = musicServiceManager().currentMusicServer();
    if (current && !current->server().directMode && server) {
        qint64 stored = 0;
        if (auto db = appDatabase())
            stored = co_await db->count(QStringLiteral("SELECT count(*) FROM song WHERE server_id = ? AND section_id = ?"),
                                        {server->id(), sectionKey});
        if (!self)
            co_return;
        // One stored song is enough to count the section as copied; only 0 rows start a sync. The
        // sync is spawned, so the question about the homepage appears while it is still running.
        if (stored == 0)
            spawn(syncLibrary(librarySyncService(), server, true), QStringLiteral("同步音乐库"));
    }
    co_await confirm(appLocalizations().pick(QStringLiteral("Do you want to return to the homepage?"),
                                             QStringLiteral("是否返回首页？")),
                     false, [] { pageRouter().go(QStringLiteral("/")); });
}

void LibraryManagementController::useServer() { spawn(useServerTask(), QStringLiteral("切换资料库")); }

QCoro::Task<> LibraryManagementController::useServerTask()
{
    QPointer<LibraryManagementController> self(this);
    MusicServiceConfig* config = configuration();
    if (!config || !m_server)
        co_return;
    // The selection changes before the first wait, so the listeners of ServerChangedEvent and
    // decideSyncAndOfferHome below already find the new server.
    selectCurrentServer(*config, m_id);
    resetPlayback(false);
    co_await clearLastPlaylist();
    if (!self)
        co_return;
    emit changed();
    appEventBus().fire(ServerChangedEvent{true});
    co_await decideSyncAndOfferHome(m_server->selectedSectionKey.value_or(QString()));
}

void LibraryManagementController::switchSection(const QString& key) { spawn(switchSectionTask(key), QStringLiteral("切换分区")); }

// The key is taken by value: the coroutine lives on after switchSection has returned, when a
// reference to the caller's string could dangle.
QCoro::Task<> LibraryManagementController::switchSectionTask(QString key)
{
    QPointer<LibraryManagementController> self(this);
    if (!m_server)
        co_return;
    m_server->selectedSectionKey = key;
    saveServerConfigs();
    resetPlayback(true);
    co_await clearLastPlaylist();
    if (!self)
        co_return;
    emit changed();
    // Forced, because the totals already held would count as known and the old section's numbers
    // would stay on the page.
    refresh(true);
    // The section of a server not in use concerns this page alone, so playback listeners elsewhere
    // get no event and no sync is offered.
    if (!isCurrent())
        co_return;
    spawn(refreshServerStatus(), QStringLiteral("刷新服务器状态"));
    // Another section is another library to the pages: Home and the playlists drop what they
    // hold or still load of the old one and read the new one (a section not copied yet is
    // copied below, and read again once that ends).
    appEventBus().fire(ServerChangedEvent{true});
    co_await decideSyncAndOfferHome(key);
}

void LibraryManagementController::setDirectMode(bool on)
{
    if (!m_server)
        return;
    m_server->directMode = on;
    saveServerConfigs();
    emit changed();
    // The flag is saved before the question is asked, so a no leaves direct mode off and merely
    // puts the sync off.
    if (!on)
        spawn(confirm(appLocalizations().pick(QStringLiteral("Need to sync data now?"), QStringLiteral("是否需要立即同步数据？")),
                      true, [this] { syncNow(); }),
              QStringLiteral("同步提示"));
}

void LibraryManagementController::syncNow()
{
    if (!m_server)
        return;
    spawn(syncLibrary(librarySyncService(), m_server, true), QStringLiteral("同步音乐库"));
    // The sync id belongs to the sync service, not to this object, so changed() is needed for QML
    // to read syncRunning again.
    emit changed();
}

void LibraryManagementController::deleteLibrary()
{
    // The inner lambda gets the QPointer as a parameter, not a capture: parameters are copied into
    // the coroutine's frame, while captures die with the temporary lambda at the first suspension.
    // It also turns the Task<bool> of removeServer into the Task<> used here.
    spawn(confirm(appLocalizations().pick(QStringLiteral("Are you sure you want to Delete this Library?"),
                                          QStringLiteral("确定要删除此资料库吗？")),
                  true, [this] { spawn([](QPointer<LibraryManagementController> self) -> QCoro::Task<> {
                                     if (self)
                                         co_await self->removeServer();
                                 }(this), QStringLiteral("删除资料库")); }),
          QStringLiteral("删除提示"));
}

QCoro::Task<bool> LibraryManagementController::removeServer()
{
    QPointer<LibraryManagementController> self(this);
    MusicServiceConfig* config = configuration();
    if (!config)
        co_return false;
    // The id and the setup model are copied out now because popping the page can destroy this
    // controller. After the pop only locals are used, and the setup model, which may go too, is
    // held by a QPointer.
    const QString id = m_id;
    const QPointer<ServerSetupModel> setupModel(setup());
    if (isCurrent()) {
        resetPlayback(false);
        co_await clearLastPlaylist();
        if (!self)
            co_return false;
    }
    // The page of the library goes at once; the removal of its rows shows its progress.
    m_server.reset();
    emit changed();
    pageRouter().pop();
    {
        // The inner block ends the guard, on failure as well, before any of the events below is
        // fired.
        LoadingGuard removing(appLocalizations().pick(QStringLiteral("Deleting"), QStringLiteral("删除中")));
        try {
            co_await removeServerWithData(*config, id, appDatabase());
        } catch (...) {
            // The page is already gone by now, so a toast tells the user. No event follows a
            // failed removal.
            logError(QStringLiteral("删除资料库失败：") + describeError(std::current_exception()));
            showErrorToast(appLocalizations().deleteFailed());
            co_return false;
        }
    }
    // Read after the removal, which can change the current id. With one left the pages are told to
    // load again; with none, a running sync is told to stop and the setup is shown.
    const bool remains = bool(config->currentServerId);
    if (remains) {
        appEventBus().fire(ServerChangedEvent{true});
    } else {
        librarySyncService().cancelled = true;
        appEventBus().fire(ServerChangedEvent{false});
        if (setupModel)
            setupModel->setShowSetup(true);
    }
    co_return true;
}

void LibraryManagementController::copyUsername()
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(username());
    showSuccessToast(appLocalizations().pick(QStringLiteral("Copy Success"), QStringLiteral("复制成功")));
}

void LibraryManagementController::openAlias()
{
    pageRouter().pushNamed(QStringLiteral("libraryNicknameSettings"), {{QStringLiteral("id"), m_id}});
}

void LibraryManagementController::openPassword()
{
    pageRouter().pushNamed(QStringLiteral("libraryPasswordSettings"), {{QStringLiteral("id"), m_id}});
}

void LibraryManagementController::openHosts()
{
    if (AppFlags::instance().tvMode()) {
        showWarningToast(appLocalizations().pick(QStringLiteral("Temporarily Unavailable"), QStringLiteral("暂不可用")));
        return;
    }
    pageRouter().pushNamed(QStringLiteral("libraryHostSettings"), {}, {}, m_id);
}

void LibraryManagementController::openList() { pageRouter().pushNamed(QStringLiteral("libraryListSettings")); }

void LibraryManagementController::add()
{
    // Without a setup model the button does nothing.
    if (auto* model = setup())
        model->openForAnotherServer();
}

} // namespace velorin
