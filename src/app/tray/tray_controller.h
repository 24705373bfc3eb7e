#pragma once

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

#include <functional>
#include <memory>

class QMenu;

namespace velorin {

class AppLocalizations;
class PlayerService;

// One entry of the tray menu; the id is what a click reports.
struct TrayMenuItem {
    QString key;    // play_pause, skip_previous, skip_next, exit_app
    int id = 0;
    QString label;
};

// The four entries in their order, labelled in the text set's language.
QList<TrayMenuItem> trayMenuItems(const AppLocalizations& texts);

// Moves to the next song and makes sure it plays.
QCoro::Task<> playNext(PlayerService& player);

// The tray icon with its menu: a left click hides or shows the main window, the menu plays,
// pauses, skips and ends the program.
class TrayController : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QWindow*()> window;
        // Ends the program; default: saves the queue, then quits.
        std::function<void()> exitApp;
    };

    TrayController(PlayerService& player, Hooks hooks, QObject* parent = nullptr);
    ~TrayController() override;

    // Whether a tray host is there to show the icon (on Linux: a StatusNotifier watcher on the bus).
    static bool isTrayAvailable();
    // Sets the icon and joins the icon's clicks; logs "设置托盘图标".
    void setTrayIcon();
    // Builds the menu and the tool tip once; later calls do nothing.
    void setUpTrayMenu();

    void onTrayIconMouseDown();
    void onTrayMenuItemClick(int id);

    QSystemTrayIcon* trayIcon() const { return m_icon.get(); }
    const QList<TrayMenuItem>& menuItems() const { return m_items; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    PlayerService& m_player;
    Hooks m_hooks;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    QList<TrayMenuItem> m_items;
    bool m_menuBuilt = false;
};

} // namespace velorin
