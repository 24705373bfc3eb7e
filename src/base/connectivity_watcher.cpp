#include "base/connectivity_watcher.h"

#include <QNetworkInformation>

namespace velorin {

ConnectivityWatcher::ConnectivityWatcher(NetworkState& state, QObject* parent) : QObject(parent), m_state(state) {}

bool ConnectivityWatcher::start()
{
    if (QNetworkInformation::loadDefaultBackend() || QNetworkInformation::load(QNetworkInformation::Feature::Reachability))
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
