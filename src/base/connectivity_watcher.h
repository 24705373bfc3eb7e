#pragma once

#include "base/network_state.h"

#include <QObject>

class QNetworkInformation;

namespace velorin {

// Feeds the platform's connectivity reports into NetworkState. Where no backend of
// QNetworkInformation loads (containers, CI), the network is reported once as "other"
// so it is not taken as unusable for ever.
class ConnectivityWatcher : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityWatcher(NetworkState& state, QObject* parent = nullptr);

    // Loads a backend and reports the current state; answers whether a backend loaded.
    bool start();

private:
    void report();

    NetworkState& m_state;
    QNetworkInformation* m_info = nullptr;
};

} // namespace velorin
