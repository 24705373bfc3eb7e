#pragma once

#include "base/event_bus.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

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
    // Runs the callback once the delay has passed (the next look at a server that did not
    // answer); empty: a timer of the watcher.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> runLater;
    // Work the program's last end cut short (a playlist import), after each check that reached
    // the server: the first one finishes it.
    std::function<QCoro::Task<>()> finishInterruptedWork;
    // The steady time that spaces the looks requests start; empty: the system's.
    std::function<std::chrono::milliseconds()> now;
};

// Ties the program to the server connection: at the first finished connection it loads the
// home data and starts the players (then the auto-play step); it reacts to server switches
// and removals; after the first frame it checks for updates and forces a connection check.
// When the network becomes usable again it checks the connection and synchronises the library.
// A check that got no answer from the server is repeated, forced, after 5 s, then after twice
// the last wait up to a minute, until one reaches the server (or offline mode is chosen): that
// one synchronises the library, as does any other check (Reconnect) that reaches it first. The
// platform saying there is no network does not stop the looks: a network without a default
// route still reaches a server on it, and only asking the server tells.
// A request of the session that got no answer starts the same look at once (at most one every
// 5 s). A synchronisation that failed, for whatever reason (the server's silence, a reply that
// could not be read, the database), starts the same waits: the looks go on until a
// synchronisation has finished the copy (each goes on where the last stopped).
class ServerSessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit ServerSessionWatcher(SessionHooks hooks, QObject* parent = nullptr);

    static constexpr std::chrono::milliseconds kFirstRetry{5000};
    static constexpr std::chrono::milliseconds kLongestRetry{60000};

    bool firstConnectionHandled() const { return m_firstConnectionHandled; }

    // `sync`: start the library sync (not while the server does not answer).
    QCoro::Task<> loadHomeData(bool sync = true);
    QCoro::Task<> autoPlayOnStart();

signals:
    void playersStarted();

private:
    void onConnectionChecked();
    void onRequestUnanswered();
    void onSyncEnded(bool failed);
    void onFirstConnection(bool syncNow);
    QCoro::Task<> startPlayers();
    void checkConnection(bool force);
    void scheduleRetry();
    void dropRetry();

    SessionHooks m_hooks;
    bool m_firstConnectionHandled = false;
    // The network came back, or the server did not answer: the next check that reaches it syncs.
    bool m_syncWhenConnected = false;
    bool m_retryPending = false;
    // The last synchronisation failed: the waits go on until one finishes (a check that reaches
    // the server does not start them afresh meanwhile).
    bool m_copyUnfinished = false;
    // When the last look a request started began.
    std::optional<std::chrono::milliseconds> m_lastRequestLook;
    std::chrono::milliseconds m_lastRetryDelay{0};
    int m_retryGeneration = 0;
    Subscription m_backgroundTasks;
    Subscription m_serverChanged;
    Subscription m_syncEnded;
};

} // namespace velorin
