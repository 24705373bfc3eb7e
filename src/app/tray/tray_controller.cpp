/*
 * Puts the program in the system tray: a click on the icon hides or brings back the main window,
 * and the menu controls playback or ends the program. setUpTrayMenu fills the QMenu from m_items
 * and creates the icon if setTrayIcon has not run yet. An action carries just its id, which
 * onTrayMenuItemClick looks up in m_items to find the key it acts on. Playback work consists of
 * coroutines handed to spawn, since the click handlers are plain functions that cannot await.
 */
#include "app/tray/tray_controller.h"

#include "app/pictures/app_pictures.h"
#include "app/window/app_exit.h"
#include "app/window/raise_main_window.h"
#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"

#include <QMenu>

namespace velorin {
namespace {

bool activeIsPlaying(PlayerBackend* active)
{
    return active && active->isPlaying();
}

} // namespace

QList<TrayMenuItem> trayMenuItems(const AppLocalizations& texts)
{
    return {
        {QStringLiteral("play_pause"), 1, texts.pick(QStringLiteral("Play/Pause"), QStringLiteral("播放/暂停"))},
        {QStringLiteral("skip_previous"), 2, texts.pick(QStringLiteral("Skip To Previous"), QStringLiteral("上一曲"))},
        {QStringLiteral("skip_next"), 3, texts.pick(QStringLiteral("Skip To Next"), QStringLiteral("下一曲"))},
        {QStringLiteral("exit_app"), 4, texts.pick(QStringLiteral("Exit"), QStringLiteral("退出"))},
    };
}

// The active player is looked up after the skip has been awaited, so the one started is the one
// active by then. Without a queue controller the skip is left out, but a paused player still
// starts.
QCoro::Task<> playNext(PlayerService& player)
{
    if (QueueControl* controller = player.queueController())
        co_await controller->skipToNext();
    PlayerBackend* active = player.activePlayer();
    if (active && !active->isPlaying())
        co_await active->play();
}

TrayController::TrayController(PlayerService& player, Hooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_hooks(std::move(hooks))
{
    // Filling in the default here lets onTrayMenuItemClick call exitApp without testing it.
    if (!m_hooks.exitApp)
        m_hooks.exitApp = [this] { spawn(quitAfterSaving(m_player), QStringLiteral("退出应用")); };
}

TrayController::~TrayController() = default;

bool TrayController::isTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayController::setTrayIcon()
{
    logDebug("设置托盘图标");
    // A repeated call keeps the same icon, so the activated signal is connected once and a click
    // is not handled twice.
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayController::onActivated);
    }
    m_icon->setIcon(velorin::appIcon());
    m_icon->show();
}

void TrayController::setUpTrayMenu()
{
    if (m_menuBuilt)
        return;
    m_menuBuilt = true;
    m_items = trayMenuItems(appLocalizations());
    m_menu = std::make_unique<QMenu>();
    for (const TrayMenuItem& item : m_items) {
        QAction* action = m_menu->addAction(item.label);
        // Copied for the lambda, which runs long after the loop's reference has gone.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { onTrayMenuItemClick(id); });
    }
    if (!m_icon)
        setTrayIcon();
    m_icon->setToolTip(QStringLiteral("Velorin"));
    // The icon does not take ownership of the menu; m_menu keeps it alive.
    m_icon->setContextMenu(m_menu.get());
}

void TrayController::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Linux trays report activations, not button downs and ups: a click is a left button down
    // and the menu opens by itself.
    if (reason == QSystemTrayIcon::Trigger)
        onTrayIconMouseDown();
    else if (reason == QSystemTrayIcon::Context)
        logDebug("onTrayIconRightMouseDown");
}

void TrayController::onTrayIconMouseDown()
{
    logDebug("onTrayIconMouseDown");
    QWindow* window = m_hooks.window ? m_hooks.window() : nullptr;
    if (!window)
        return;
    // A minimised window still counts as visible, so its state is tested too; otherwise a click
    // would hide it instead of bringing it back.
    if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)) {
        window->hide();
        return;
    }
    bringBackWindow(*window);
}

void TrayController::onTrayMenuItemClick(int id)
{
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(), [id](const TrayMenuItem& i) { return i.id == id; });
    if (found == m_items.cend())
        return;
    logDebug(QStringLiteral("onTrayMenuItemClick: ") + QString::number(id));
    // Exit is handled before the check for an active player, so it works with none.
    if (found->key == QLatin1String("exit_app")) {
        m_hooks.exitApp();
        return;
    }
    PlayerBackend* active = m_player.activePlayer();
    if (!active)
        return;
    if (found->key == QLatin1String("play_pause")) {
        spawn(activeIsPlaying(active) ? active->pause() : active->play(), QStringLiteral("播放/暂停"));
    } else if (found->key == QLatin1String("skip_previous")) {
        // The cast gives null for a missing controller or one of another type, and the entry then
        // does nothing.
        if (auto* controller = qobject_cast<PlayQueueController*>(m_player.queueController()))
            spawn(controller->skipToPreviousAndResume(), QStringLiteral("上一曲"));
    } else if (found->key == QLatin1String("skip_next")) {
        spawn(playNext(m_player), QStringLiteral("下一曲"));
    }
}

} // namespace velorin
