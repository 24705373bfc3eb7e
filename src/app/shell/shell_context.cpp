/*
 * Builds and holds the one shell object that joins the router, the models, the sidebar and the
 * shortcuts, and offers it to C++ and QML. The first call of instance() makes it with hooks that
 * start the program's real actions; setInstance puts another in its place. Theme, settings and app
 * context changes all end in lookChanged, while the look getters read the current settings at each
 * call and cache nothing.
 */
#include "app/shell/shell_context.h"

#include "app/models/running_background_tasks.h"
#include "app/qml/process_singleton.h"
#include "app/qml/qml_engine_setup.h"
#include "app/shell/full_screen_player_flag.h"
#include "app/playlist_files/playlist_file_actions.h"
#include "app/shell/shell_look.h"
#include "app/song_actions/playlist_actions.h"
#include "app/song_actions/song_star_actions.h"
#include "app/theme/app_theme.h"
#include "base/app_events.h"
#include "components/popup/popup_layer_controller.h"
#include "base/network_state.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "player/player_service.h"
#include "server/sync/connection_check.h"
#include "server/sync/library_sync.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"

#include <QCoreApplication>

namespace velorin {
namespace {

ShellContext* g_shell = nullptr;

ShellContext* makeProgramShell()
{
    RoutePages::check();
    SidebarController::Hooks sidebar;
    sidebar.reconnect = [] {
        spawn(reconnectServer(NetworkState::instance(), [](bool reachable, const QString& text) {
                  reachable ? showSuccessToast(text) : showErrorToast(text);
              }),
              QStringLiteral("重新连接"));
    };
    sidebar.syncPlaylists = [](const QString& syncId) {
        spawn(syncPlaylists(librarySyncService(), syncId), QStringLiteral("同步歌单数据"));
    };
    sidebar.createPlaylist = [] {
        // A coroutine lambda's captures die with the lambda, here at the end of the statement. It
        // has none; a value it needs should be passed as a parameter.
        spawn([]() -> QCoro::Task<> { co_await createOrRenamePlaylist(); }(), QStringLiteral("创建歌单"));
    };
    sidebar.importPlaylist = [] {
        spawn([]() -> QCoro::Task<> { co_await importM3uPlaylist(); }(), QStringLiteral("导入歌单"));
    };
    sidebar.showUpdateDialog = [] {
        // the dialog is made for a known latest version only
        if (g_shell && g_shell->models().update().hasLatestVersion())
            PopupLayer::instance().show(QStringLiteral("UpdateDialog"), {}, true);
    };
    ShellShortcuts::Hooks shortcuts;
    shortcuts.toggleFavorite = [] { spawn(toggleCurrentSongStarred(), QStringLiteral("收藏当前歌曲")); };
    shortcuts.openFullScreenPlayer = [] { FullScreenPlayerFlag::instance().openFullScreenPlayer(); };
    // True only while neither the server setup nor a popup or card dialog is showing.
    shortcuts.pagesHoldKeys = [] {
        return g_shell && !g_shell->models().serverSetup().showSetup() && !PopupLayer::instance().isVisible()
            && !CardDialogLayer::instance().isVisible();
    };
    // The application object is the parent and so deletes the shell at the end.
    auto* shell = new ShellContext(AppRouter::instance(), std::make_unique<AppModels>(AppModels::programSources()), sidebar,
                                   shortcuts, appEventBus(), QCoreApplication::instance());
    // the stored playlists until the home-data load refreshes them
    spawn(shell->models().playlists().reloadPlaylists(), QStringLiteral("加载歌单"));
    // the list endings' quote is fetched once, at start
    shell->models().quote();
    return shell;
}

} // namespace

// The models are moved into the member first, so the body must use m_models; the parameter is
// empty by then.
ShellContext::ShellContext(AppRouter& router, std::unique_ptr<AppModels> models, SidebarController::Hooks sidebarHooks,
                           ShellShortcuts::Hooks shortcutHooks, EventBus& bus, QObject* parent)
    : QObject(parent), m_router(router), m_models(std::move(models))
{
    m_sidebar = std::make_unique<SidebarController>(router, m_models->serverSetup(), m_models->playlists(),
                                                    NetworkState::instance(), bus, std::move(sidebarHooks));
    m_shortcuts = std::make_unique<ShellShortcuts>(PlayerService::instance(), router, bus, std::move(shortcutHooks));
    m_themeChanged = bus.on<ThemeChangedEvent>(this, [this](const ThemeChangedEvent&) { emit lookChanged(); });
    m_settingsChanged = bus.on<SettingsChangedEvent>(this, [this](const SettingsChangedEvent&) { emit lookChanged(); });
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, &ShellContext::lookChanged);
    connect(&m_models->appContext(), &AppContextModel::changed, this, &ShellContext::lookChanged);
    connect(&router, &AppRouter::stackChanged, this, &ShellContext::updateTvFrame);
    // The router may hold pages already, and no stackChanged would come for those.
    updateTvFrame();
}

void ShellContext::updateTvFrame()
{
    // Only the bottom page counts, so pages opened above it do not change the frame. "TvShell"
    // must match the TV page name of "/" in the route table; an empty stack counts as no TV frame.
    const bool tv = !m_router.pages().isEmpty() && m_router.pages().first().page == QStringLiteral("TvShell");
    if (tv == m_tvFrame)
        return;
    m_tvFrame = tv;
    emit tvFrameChanged();
}

ShellContext::~ShellContext()
{
    // A shell that setInstance has replaced must not clear the pointer to its successor.
    if (g_shell == this)
        g_shell = nullptr;
}

ShellContext& ShellContext::instance()
{
    // The pointer is set only after makeProgramShell returns, so nothing that runs inside it may
    // call instance(), which would begin a second build.
    if (!g_shell)
        g_shell = makeProgramShell();
    return *g_shell;
}

// Neither deletes the former shell nor takes ownership of the new one. After null, the next
// instance() call builds the program's shell.
void ShellContext::setInstance(ShellContext* shell)
{
    g_shell = shell;
}

ShellContext* ShellContext::create(QQmlEngine*, QJSEngine*)
{
    return shareWithQml(instance());
}

void ShellContext::attachWindow(QQuickWindow* window)
{
    m_shortcuts->setWindow(window);
    // A null window marks the shell as not ready again.
    m_sidebar->setShellReady(window != nullptr);
}

QUrl ShellContext::serverChooserSource() const
{
    return qmlModuleUrl(QStringLiteral("pages/server_setup/SignInPage.qml"));
}

QObject* ShellContext::backgroundTasksObject() const
{
    return &RunningBackgroundTasks::instance();
}

bool ShellContext::defaultTheme() const
{
    return GlobalSettings::instance().theme.themeType == ThemeType::defaultTheme;
}

QString ShellContext::backgroundPicture() const
{
    return shellBackgroundPicture(GlobalSettings::instance().theme.customBackground).toString();
}

double ShellContext::backgroundBlur() const
{
    // An unset blur counts as 0 and a negative one is raised to 0.
    return std::max(0.0, GlobalSettings::instance().theme.customBackgroundBlur.value_or(0.0));
}

QColor ShellContext::baseColor() const
{
    const ThemeSettings& theme = GlobalSettings::instance().theme;
    return shellBaseColor(theme.themeType, theme.transparentWindow, AppTheme::instance().dark(),
                          AppTheme::instance().background());
}

} // namespace velorin
