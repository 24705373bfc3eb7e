#pragma once

#include "base/network_state.h"

#include <QObject>

class QNetworkInformation;

namespace velorin {

// Feeds the platform's connectivity reports into NetworkState: the platform's network manager
// where one runs, else the kernel's routing table (Linux), else whatever backend of
// QNetworkInformation loads; where none does, the network is reported once as "other" so it
// is not taken as unusable for ever.
class ConnectivityWatcher : public QObject {
    Q_OBJECT
public:
    explicit ConnectivityWatcher(NetworkState& state, QObject* parent = nullptr);

    // Starts following and reports the current state; answers whether anything follows it.
    bool start();

private:
    void report();

    NetworkState& m_state;
    QNetworkInformation* m_info = nullptr;
};

} // namespace velorin
