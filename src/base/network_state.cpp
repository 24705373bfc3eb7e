#include "base/network_state.h"

#include "base/app_events.h"
#include "base/logging.h"

#include <utility>

namespace velorin {

QString connectivityLogName(ConnectivityType type)
{
    switch (type) {
    case ConnectivityType::ethernet: return QStringLiteral("以太网");
    case ConnectivityType::wifi: return QStringLiteral("WiFi");
    case ConnectivityType::bluetooth: return QStringLiteral("蓝牙");
    case ConnectivityType::mobile: return QStringLiteral("移动网络");
    case ConnectivityType::vpn: return QStringLiteral("VPN");
    case ConnectivityType::other:
    case ConnectivityType::none: return QStringLiteral("无");
    }
    return QStringLiteral("无");
}

ConnectivityType pickConnectivity(const QList<ConnectivityType>& reported)
{
    for (auto type : {ConnectivityType::ethernet, ConnectivityType::wifi, ConnectivityType::bluetooth,
                      ConnectivityType::mobile, ConnectivityType::vpn, ConnectivityType::other})
        if (reported.contains(type))
            return type;
    return ConnectivityType::none;
}

NetworkState::NetworkState(EventBus& bus, QObject* parent) : QObject(parent)
{
    // Back from the background: a look at the server (within the interval, none). The window
    // becoming active as the program starts is no return: the start's own check is coming.
    m_lifecycle = bus.on<AppLifecycleEvent>(this, [this](const AppLifecycleEvent& e) {
        if (e.state != QLatin1String("AppLifecycleState.resumed")) {
            m_wasAway = true;
            return;
        }
        if (std::exchange(m_wasAway, false) && checkServerConnection)
            checkServerConnection(false);
    });
    m_line = bus.on<ServerLineChangedEvent>(this, [this](const ServerLineChangedEvent& e) {
        setUseBackupLine(!e.isMainLine);
    });
    // Another server (or none) is current: what was said of the last one no longer holds.
    m_server = bus.on<ServerChangedEvent>(this, [this](const ServerChangedEvent&) { setServerUnreachable(false); });
}

NetworkState& NetworkState::instance()
{
    static NetworkState* state = new NetworkState(appEventBus());
    return *state;
}

template <class Change>
void NetworkState::telling(Change change)
{
    const bool before = isNetworkUsable();
    change();
    if (isNetworkUsable() == before)
        return;
    logInfo(before ? QStringLiteral("The network is not usable: the library shows what is stored here")
                   : QStringLiteral("The network is usable again"));
    emit networkUsableChanged(!before);
}

void NetworkState::setOfflineMode(bool on)
{
    if (m_offlineMode == on)
        return;
    telling([&] { m_offlineMode = on; });
    emit offlineModeChanged(on);
}

void NetworkState::setUseBackupLine(bool on)
{
    if (m_useBackupLine == on)
        return;
    m_useBackupLine = on;
    emit useBackupLineChanged(on);
}

void NetworkState::setServerUnreachable(bool unreachable)
{
    if (m_serverUnreachable == unreachable)
        return;
    m_serverUnreachable = unreachable;
    emit serverUnreachableChanged(unreachable);
}

bool NetworkState::isNetworkUsable() const
{
    if (m_offlineMode)
        return false;
    return (m_lastConnectivity.has_value() && *m_lastConnectivity != ConnectivityType::none) || m_serverReached;
}

void NetworkState::onServerReached()
{
    if (m_serverReached)
        return;
    telling([&] { m_serverReached = true; });
}

void NetworkState::onServerUnreachable()
{
    if (!m_serverReached)
        return;
    telling([&] { m_serverReached = false; });
}

void NetworkState::onServerRequestUnanswered()
{
    emit serverRequestUnanswered();
}

void NetworkState::onConnectivityChanged(const QList<ConnectivityType>& reported)
{
    const ConnectivityType type = pickConnectivity(reported);
    const auto previous = m_lastConnectivity;
    if (previous == type)
        return;
    telling([&] {
        m_lastConnectivity = type;
        // The network went away: what was reached before has to answer again.
        if (type == ConnectivityType::none)
            m_serverReached = false;
    });
    logInfo(QStringLiteral("当前网络连接类型：") + connectivityLogName(type));
    if (type == ConnectivityType::none) {
        // No default route is not no network: a server at home or on this machine may still
        // answer, and only asking it tells. (The first report comes before the start's check.)
        if (previous && !m_offlineMode && checkServerConnection)
            checkServerConnection(true);
    } else if (type == ConnectivityType::mobile) {
        logInfo(QStringLiteral("检查线路中..."));
        // The first report is the network the program starts on, no change: the start's own
        // check looks at the server.
        if (previous && checkServerConnection)
            checkServerConnection(true);
    } else if (type == ConnectivityType::wifi) {
        logInfo(QStringLiteral("尝试连接主线路..."));
        if (selectMainLine)
            selectMainLine();
        if (previous && checkServerConnection)
            checkServerConnection(true);
    }
}

bool isNetworkUsable()
{
    return NetworkState::instance().isNetworkUsable();
}

} // namespace velorin
