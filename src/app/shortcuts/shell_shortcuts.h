#pragma once

#include "base/event_bus.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>

class QQuickItem;

namespace velorin {

class AppRouter;
class PlayerService;
struct PlayerSettings;

// True for an item that takes typed text (text inputs and text edits, as in every text field).
bool isTextInputItem(const QQuickItem* item);

// The main window's keyboard shortcuts for playback, volume, favourites and navigation. They
// are off while a text field has the focus and in TV mode.
class ShellShortcuts : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<PlayerSettings&()> playerSettings;   // default: the global player settings
        std::function<void()> savePlayerSettings;          // default: the global save
        std::function<void()> toggleFavorite;              // Ctrl+L: the playing song's favourite mark
        std::function<void()> openFullScreenPlayer;        // Alt+Space
        std::function<bool()> tvMode;                      // default: the start-up flag
        // The window's pages hold the keys: no server chooser and no panel over them (default: always).
        std::function<bool()> pagesHoldKeys;
    };

    ShellShortcuts(PlayerService& player, AppRouter& router, EventBus& bus, Hooks hooks = {}, QObject* parent = nullptr);

    const Hooks& hooks() const { return m_hooks; }

    // The window whose focus decides whether a text field holds the keys. Its Ctrl and Alt
    // shortcuts act before any control does: a focused button would take Alt+Space as a press,
    // a slider Ctrl and the arrows.
    void setWindow(QQuickWindow* window);

    // handleShellKey for a key press; answers whether the key was a shortcut that acted.
    Q_INVOKABLE bool handleKey(int key, int modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool textFieldFocused() const;
    void changeVolume(double step);

    PlayerService& m_player;
    AppRouter& m_router;
    EventBus& m_bus;
    Hooks m_hooks;
    QPointer<QQuickWindow> m_window;
};

} // namespace velorin
