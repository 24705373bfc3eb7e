#pragma once

#include "base/event_bus.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace velorin {

// Connectivity kinds in the precedence used when several are reported at once.
enum class ConnectivityType { ethernet, wifi, bluetooth, mobile, vpn, other, none };

// The log name: "以太网", "WiFi", "蓝牙", "移动网络", "VPN", "无" (none and other).
QString connectivityLogName(ConnectivityType type);
// The type of a report by precedence; none when the report holds none of the kinds.
ConnectivityType pickConnectivity(const QList<ConnectivityType>& reported);

// Offline mode, backup-line use and the connectivity rules. One instance for the run.
class NetworkState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool offlineMode READ offlineMode WRITE setOfflineMode NOTIFY offlineModeChanged)
    Q_PROPERTY(bool useBackupLine READ useBackupLine WRITE setUseBackupLine NOTIFY useBackupLineChanged)
    Q_PROPERTY(bool networkUsable READ isNetworkUsable NOTIFY networkUsableChanged)
    Q_PROPERTY(bool serverUnreachable READ serverUnreachable NOTIFY serverUnreachableChanged)
public:
    explicit NetworkState(EventBus& bus, QObject* parent = nullptr);
    static NetworkState& instance();

    bool offlineMode() const { return m_offlineMode; }
    void setOfflineMode(bool on);
    bool useBackupLine() const { return m_useBackupLine; }
    void setUseBackupLine(bool on);

    // True while a connection check runs; the check sets and clears it.
    bool connecting = false;
    // When the last connection check started.
    std::optional<QDateTime> lastConnectionTime;

    std::optional<ConnectivityType> lastConnectivity() const { return m_lastConnectivity; }
    // True when offline mode is off and either connectivity was reported and is not none, or a
    // server answered since the platform last reported none: a server on the machine or the
    // local network is reachable whatever the default route says.
    bool isNetworkUsable() const;

    // The platform's connectivity listener (also called by the connectivity watcher). A report
    // of no network forces a connection check: the server, not the route table, decides.
    void onConnectivityChanged(const QList<ConnectivityType>& reported);
    // A server answered a request, or failed to be reached by a connection check.
    void onServerReached();
    void onServerUnreachable();
    // A request to the current server got no answer (refused, timed out, a gateway's
    // "unavailable"): told on as serverRequestUnanswered, for a look at the server.
    void onServerRequestUnanswered();

    // The last connection check got no answer from the current server (refused, timed out, or
    // a gateway's "unavailable") while the network may well be up. Cleared by a check that
    // reaches it and when the current server changes.
    bool serverUnreachable() const { return m_serverUnreachable; }
    void setServerUnreachable(bool unreachable);

    // Joined by start-up: the connection check of the server layer and the switch of the
    // current client to its main line (host index 0) when there is a current client.
    std::function<void(bool force)> checkServerConnection;
    std::function<void()> selectMainLine;

signals:
    void offlineModeChanged(bool);
    void useBackupLineChanged(bool);
    // isNetworkUsable changed.
    void networkUsableChanged(bool usable);
    void serverUnreachableChanged(bool unreachable);
    void serverRequestUnanswered();

private:
    // Runs `change`, then tells whether the network became usable or unusable by it.
    template <class Change>
    void telling(Change change);

    bool m_offlineMode = false;
    bool m_serverReached = false;
    bool m_useBackupLine = false;
    bool m_serverUnreachable = false;
    std::optional<ConnectivityType> m_lastConnectivity;
    // The program went to the background (paused, inactive, hidden) since it was last resumed.
    bool m_wasAway = false;
    Subscription m_lifecycle;
    Subscription m_line;
    Subscription m_server;
};

// NetworkState::instance().isNetworkUsable()
bool isNetworkUsable();

} // namespace velorin
