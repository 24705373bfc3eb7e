/*
 * Turns key presses into playback, volume, favourite and navigation actions. Ctrl and Alt presses
 * arrive through eventFilter, which setWindow installs on the window, before the focused item sees
 * them. A press with neither is let through there and acts when it is given to handleKey directly.
 * Both ways meet in handleKey, whose true answer claims the key, so the filter then keeps it from
 * the window's items.
 */
#include "app/shortcuts/shell_shortcuts.h"

#include "app/router/app_router.h"
#include "app/startup/app_globals.h"
#include "app/tray/tray_controller.h"
#include "base/app_events.h"
#include "base/task.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "settings/global_settings.h"

#include <QKeyEvent>
#include <QQuickItem>

#include <cmath>

namespace velorin {

bool isTextInputItem(const QQuickItem* item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

ShellShortcuts::ShellShortcuts(PlayerService& player, AppRouter& router, EventBus& bus, Hooks hooks, QObject* parent)
    : QObject(parent), m_player(player), m_router(router), m_bus(bus), m_hooks(std::move(hooks))
{
    // Four hooks get a default when left empty and can then be called unchecked. toggleFavorite
    // and openFullScreenPlayer get none, so handleKey tests them before each call.
    if (!m_hooks.playerSettings)
        m_hooks.playerSettings = []() -> PlayerSettings& { return GlobalSettings::instance().player; };
    if (!m_hooks.savePlayerSettings)
        m_hooks.savePlayerSettings = [] { GlobalSettings::instance().savePlayerSettings(); };
    if (!m_hooks.tvMode)
        m_hooks.tvMode = [] { return appGlobals().isTvMode; };
    if (!m_hooks.pagesHoldKeys)
        m_hooks.pagesHoldKeys = [] { return true; };
}

void ShellShortcuts::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    // The filter comes off the old window before m_window is overwritten, as that pointer is the
    // one record of where it sits. A null window just detaches.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool ShellShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // the type first: a window that is being destroyed sends itself events, and is no window
    // of its own type any more
    if (event->type() != QEvent::KeyPress || watched != m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || !m_hooks.pagesHoldKeys())
        return false;
    // a menu or tooltip of the toolkit over the pages keeps its keys
    for (const QQuickItem* at = m_window->activeFocusItem(); at; at = at->parentItem())
        if (at->inherits("QQuickPopupItem"))
            return false;
    return handleKey(key->key(), int(key->modifiers()));
}

bool ShellShortcuts::textFieldFocused() const
{
    return m_window && isTextInputItem(m_window->activeFocusItem());
}

void ShellShortcuts::changeVolume(double step)
{
    PlayerSettings& settings = m_hooks.playerSettings();
    // hundredths keep 0.1 steps from drifting (0.7 + 0.1 stays 0.8)
    const double volume = std::round((settings.volume + step) * 100.0) / 100.0;
    // Steps past either end stop there: 0.95 + 0.1 gives 1.05 and is stored as 1.0. The settings
    // are changed before the event is fired, so a listener that reads them finds the new volume.
    settings.volume = std::clamp(volume, 0.0, 1.0);
    m_hooks.savePlayerSettings();
    m_bus.fire(VolumeChangedEvent{});
}

bool ShellShortcuts::handleKey(int key, int modifiers)
{
    if (textFieldFocused() || m_hooks.tvMode())
        return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Ctrl is tested first and each case returns, so Ctrl+Alt+Left skips back a track and never
    // reaches the Alt branch. A listed key is claimed even when there is nothing to do, such as
    // Ctrl+L with no current song.
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Left:
            if (auto* controller = qobject_cast<PlayQueueController*>(m_player.queueController()))
                spawn(controller->skipToPreviousAndResume(), QStringLiteral("上一曲"));
            return true;
        case Qt::Key_Right:
            spawn(playNext(m_player), QStringLiteral("下一曲"));
            return true;
        case Qt::Key_Up:
            changeVolume(0.1);
            return true;
        case Qt::Key_Down:
            changeVolume(-0.1);
            return true;
        case Qt::Key_L:
            if (m_hooks.toggleFavorite && m_player.queueController() && m_player.queueController()->currentItem())
                m_hooks.toggleFavorite();
            return true;
        default:
            return false;
        }
    }
    if (mods & Qt::AltModifier) {
        if (key == Qt::Key_Left) {
            // On the first page nothing is popped, yet the key is still claimed.
            if (m_router.canPop())
                m_router.pop();
            return true;
        }
        if (key == Qt::Key_Space) {
            if (m_hooks.openFullScreenPlayer)
                m_hooks.openFullScreenPlayer();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Space) {
        PlayerBackend* active = m_player.activePlayer();
        // Without a player Space is not claimed and stays free for other use.
        if (!active)
            return false;
        // For DLNA the choice between pause and play is made here from isPlaying; other players do
        // their own toggling.
        if (m_player.currentPlayerType() == PlayerType::dlna)
            spawn(active->isPlaying() ? active->pause() : active->play(), QStringLiteral("播放/暂停"));
        else
            spawn(active->togglePlayPause(), QStringLiteral("播放/暂停"));
        return true;
    }
    if (key == Qt::Key_Search) {
        if (m_router.currentLocation() != QLatin1String("/"))
            return false;
        m_router.push(QStringLiteral("/search"));
        return true;
    }
    return false;
}

} // namespace velorin
