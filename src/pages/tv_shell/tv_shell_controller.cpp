/*
 * Decides what remote keys do in a tabbed shell and guards the way out of the application.
 * pageKey() changes tabs and asks for focus moves through signals; the view carries them out.
 * tabBarBack() closes an open popup or else starts confirmExit(), a coroutine that waits for the
 * dialog's answer before it exits, sends the window back or returns the focus. Popups, exit,
 * window and page lookups go through the callbacks of TvShellEnvironment, which programDefaults()
 * binds to the running program.
 */
#include "tv_shell_controller.h"

#include "app/qml/qml_engine_setup.h"
#include "app/router/app_router.h"
#include "app/window/app_exit.h"
#include "app/window/raise_main_window.h"
#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "components/tv/tv_keys.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "player/player_service.h"

#include <QQuickWindow>

#include <algorithm>

namespace velorin {
namespace {

QString pick(const char* english, const char* chinese)
{
    // The language is read on each call, and anything but Chinese gets the English text.
    return appLocalizations().isChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// The playing tab shows the route's page; the search and settings tabs are the shell's own.
QUrl tabSource(const QString& page)
{
    // The shell's own two pages map straight to their files; any other name must be a registered
    // route, or the result is an empty URL.
    if (page == QLatin1String("TvSearchPane"))
        return qmlModuleUrl(QStringLiteral("pages/tv_search/TvSearchPane.qml"));
    if (page == QLatin1String("TvSettingsPage"))
        return qmlModuleUrl(QStringLiteral("pages/tv_settings/TvSettingsPage.qml"));
    return RoutePages::isRegistered(page) ? RoutePages::sourceFor(page) : QUrl();
}

} // namespace

TvShellEnvironment TvShellEnvironment::programDefaults()
{
    TvShellEnvironment env;
    env.popupShowing = [] { return PopupLayer::instance().isOpen(); };
    env.closePopup = [] { PopupLayer::instance().hide(); };
    env.askExit = []() -> QCoro::Task<QString> {
        const QVariantMap texts{{QStringLiteral("title"), pick("Tips", "提示")},
                                {QStringLiteral("message"), pick("Do you want to stop playing and exit the application?",
                                                                 "是否停止播放并退出应用？")},
                                {QStringLiteral("confirmText"), pick("Exit", "退出")},
                                {QStringLiteral("cancelText"), pick("Background Playback", "后台播放")}};
        const auto answer = co_await showPopupLayer(PopupLayer::instance(), QStringLiteral("TvExitDialog"), texts, true);
        // A dialog closed without an answer yields an empty string, which confirmExit() treats as
        // neither exit nor background.
        co_return answer ? answer->toString() : QString();
    };
    env.exitApp = [] {
        ExitAppSteps steps;
        steps.closeDialog = [] { PopupLayer::instance().hide(); };
        steps.showLoading = [](const QString& text) { showLoading(text); };
        spawn(velorin::exitApp(PlayerService::instance(), std::move(steps)), QStringLiteral("退出应用"));
    };
    // The desktop has no move-to-back: the window is minimised, and the player keeps playing.
    env.moveToBack = [](QQuickWindow* window) {
        if (window)
            minimiseWindow(*window);
    };
    env.pageSource = tabSource;
    return env;
}

TvShellController::TvShellController(QObject* parent) : TvShellController(TvShellEnvironment::programDefaults(), parent)
{
}

// Each callback may be empty, as it is tested before its call: without pageSource the page URLs
// are empty, and without askExit the exit question ends at once.
TvShellController::TvShellController(TvShellEnvironment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment))
{
}

QStringList TvShellController::tabTitles()
{
    return {pick("Playing", "播放中"), pick("Discover", "浏览"), pick("Libraries", "资料库"), pick("Search", "搜索"),
            pick("Settings", "设置")};
}

void TvShellController::setCurrentIndex(int index)
{
    // An index below the range becomes the first tab and one above it the last, so the equality
    // test below works on a valid tab.
    index = std::clamp(index, 0, kTabCount - 1);
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    // only the Playing tab slides the bar away: any other tab shows it
    if (index != Playing && m_tabBarHidden) {
        // Reset directly, because hideTabBar() ignores calls as soon as the current tab is no
        // longer Playing.
        m_tabBarHidden = false;
        emit tabBarHiddenChanged();
    }
}

void TvShellController::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    m_window = window;
    emit windowChanged();
}

QUrl TvShellController::nowPlayingSource() const
{
    return m_env.pageSource ? m_env.pageSource(QStringLiteral("TvNowPlayingPage")) : QUrl();
}

QUrl TvShellController::searchSource() const
{
    return m_env.pageSource ? m_env.pageSource(QStringLiteral("TvSearchPane")) : QUrl();
}

QUrl TvShellController::settingsSource() const
{
    return m_env.pageSource ? m_env.pageSource(QStringLiteral("TvSettingsPage")) : QUrl();
}

bool TvShellController::pageKey(int key, bool tabBarFocused)
{
    switch (key) {
    case Qt::Key_Up:
        emit focusTabBarRequested();
        return true;
    case Qt::Key_Left:
        if (m_currentIndex >= 1) {
            setCurrentIndex(m_currentIndex - 1);
            emit focusTabBarRequested();
        }
        // On the first tab Left is still reported as taken, though neither the tab nor the focus
        // changes; Right does the same on the last tab.
        return true;
    case Qt::Key_Right:
        if (m_currentIndex < kTabCount - 1) {
            setCurrentIndex(m_currentIndex + 1);
            emit focusTabBarRequested();
        }
        return true;
    default:
        if (!TvKeys::isBack(key))
            return false;
        // With the focus already on the tab bar there is nothing to move, yet the key still counts
        // as taken.
        if (!tabBarFocused)
            emit focusTabBarRequested();
        return true;
    }
}

void TvShellController::tabBarKey(int key)
{
    if (key == Qt::Key_Down)
        emit focusPageRequested();
}

void TvShellController::tabBarBack()
{
    // An open popup uses up this press, so the exit question needs another one.
    if (m_env.popupShowing && m_env.popupShowing()) {
        if (m_env.closePopup)
            m_env.closePopup();
        return;
    }
    spawn(confirmExit(), QStringLiteral("退出确认"));
}

QCoro::Task<> TvShellController::confirmExit()
{
    // A second Back while the dialog is open ends here instead of asking twice.
    if (m_asking || !m_env.askExit)
        co_return;
    // The controller may be destroyed while the dialog is open, but the coroutine resumes all the
    // same. This pointer tells whether the members may still be touched after the wait.
    QPointer<TvShellController> self(this);
    m_asking = true;
    const QString answer = co_await m_env.askExit();
    if (!self)
        co_return;
    // Cleared before the answer is examined, so whichever branch follows, a later Back can ask
    // again.
    m_asking = false;
    if (answer == QLatin1String("exit")) {
        if (m_env.exitApp)
            m_env.exitApp();
        // Leaves out the focus request below, which both the background answer and a dismissed
        // dialog reach.
        co_return;
    }
    if (answer == QLatin1String("background") && m_env.moveToBack)
        m_env.moveToBack(m_window);
    // the closed dialog took the focus with it: the remote goes on from the tab bar
    emit focusTabBarRequested();
}

void TvShellController::hideTabBar(bool hidden)
{
    // Together with the reset in setCurrentIndex() this keeps the bar hidden only while the
    // Playing tab is current.
    if (m_currentIndex != Playing || hidden == m_tabBarHidden)
        return;
    m_tabBarHidden = hidden;
    emit tabBarHiddenChanged();
}

} // namespace velorin
