#include "base/connectivity_watcher.h"

#include "base/kernel_route_monitor.h"

#include <QNetworkInformation>

namespace velorin {

ConnectivityWatcher::ConnectivityWatcher(NetworkState& state, QObject* parent) : QObject(parent), m_state(state) {}

bool ConnectivityWatcher::start()
{
    // The platform's own manager where it runs (NetworkManager on Linux): it follows every
    // change. Where none runs, the kernel's routes tell when a network comes or goes.
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()) {
        m_info = QNetworkInformation::instance();
        connect(m_info, &QNetworkInformation::reachabilityChanged, this, &ConnectivityWatcher::report);
        connect(m_info, &QNetworkInformation::transportMediumChanged, this, &ConnectivityWatcher::report);
        if (m_info->reachability() == QNetworkInformation::Reachability::Unknown)
            m_state.onConnectivityChanged({ConnectivityType::other});
        report();
        return true;
    }
    auto* routes = new KernelRouteMonitor(this);
    if (routes->start()) {
        connect(routes, &KernelRouteMonitor::changed, this, [this](const QList<ConnectivityType>& types) {
            m_state.onConnectivityChanged(types);
            // A link or route came without a default route (a network of servers at home or at
            // work): whether the server answers now is asked of the server.
            if (!m_state.isNetworkUsable() && !m_state.offlineMode() && m_state.checkServerConnection)
                m_state.checkServerConnection(true);
        });
        m_state.onConnectivityChanged(routes->current());
        return true;
    }
    delete routes;
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        m_info = QNetworkInformation::instance();
    if (!m_info || m_info->reachability() == QNetworkInformation::Reachability::Unknown) {
        m_state.onConnectivityChanged({ConnectivityType::other});
        if (!m_info)
            return false;
    }
    connect(m_info, &QNetworkInformation::reachabilityChanged, this, &ConnectivityWatcher::report);
    connect(m_info, &QNetworkInformation::transportMediumChanged, this, &ConnectivityWatcher::report);
    report();
    return true;
}

void ConnectivityWatcher::report()
{
    using R = QNetworkInformation::Reachability;
    using T = QNetworkInformation::TransportMedium;
    if (!m_info)
        return;
    const R reach = m_info->reachability();
    if (reach == R::Unknown)
        return; // keep the last report rather than declaring the network gone
    if (reach == R::Disconnected) {
        m_state.onConnectivityChanged({});
        return;
    }
    QList<ConnectivityType> types;
    switch (m_info->transportMedium()) {
    case T::Ethernet: types << ConnectivityType::ethernet; break;
    case T::WiFi: types << ConnectivityType::wifi; break;
    case T::Bluetooth: types << ConnectivityType::bluetooth; break;
    case T::Cellular: types << ConnectivityType::mobile; break;
    default: types << ConnectivityType::other; break;
    }
    m_state.onConnectivityChanged(types);
}

} // namespace velorin
