#pragma once

#include "base/event_bus.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace velorin {

// What the watcher reaches of the home page, its models and the shell. The models, dialogs
// and routes come with the pages; every hook left empty is skipped.
struct SessionHooks {
    std::function<QCoro::Task<>()> reloadPlaylists;        // the playlists model
    std::function<void()> startAutoDownload;               // new songs of the download rules
    std::function<void()> startLibrarySync;                // LibrarySyncService
    std::function<QCoro::Task<>()> refreshDownloadQueue;
    std::function<void()> refreshLatestVersion;            // the update model
    std::function<void(bool force)> checkServerConnection; // empty: NetworkState's join
    std::function<void()> clearHomeModels;                 // home and playlists models empty, listeners told
    std::function<void()> navigateHome;                    // to "/"
    // The auto-play countdown dialog: true when the countdown ended, false when cancelled.
    std::function<QCoro::Task<bool>()> autoPlayCountdown;
    // Runs the callback once the next frame is on screen; empty: on the next event-loop turn.
    std::function<void(std::function<void()>)> afterNextFrame;
    // The player start; empty: initPlayers of the program's player service.
    std::function<QCoro::Task<>()> initPlayers;
    // Work the program's last end cut short (a playlist import), at the first connection.
    std::function<QCoro::Task<>()> finishInterruptedWork;
};

// Ties the program to the server connection: at the first finished connection it loads the
// home data and starts the players (then the auto-play step); it reacts to server switches
// and removals; after the first frame it checks for updates and forces a connection check.
// When the network becomes usable again it checks the connection and synchronises the library.
class ServerSessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit ServerSessionWatcher(SessionHooks hooks, QObject* parent = nullptr);

    bool firstConnectionHandled() const { return m_firstConnectionHandled; }

    QCoro::Task<> loadHomeData();
    QCoro::Task<> autoPlayOnStart();

signals:
    void playersStarted();

private:
    void onFirstConnection();
    QCoro::Task<> startPlayers();
    void checkConnection(bool force);

    SessionHooks m_hooks;
    bool m_firstConnectionHandled = false;
    bool m_syncWhenConnected = false;  // the network came back: the next finished check syncs
    Subscription m_backgroundTasks;
    Subscription m_serverChanged;
};

} // namespace velorin
