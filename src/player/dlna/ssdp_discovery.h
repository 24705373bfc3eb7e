#pragma once

#include "player/dlna/dlna_renderer.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;
class QUdpSocket;

namespace velorin {

// Finds media renderers on the LAN: M-SEARCH to the SSDP address, the answers' descriptions
// read (bounded), announcements and byebyes followed, and a renderer that stops answering
// dropped after its max-age.
class SsdpDiscovery : public QObject {
    Q_OBJECT
public:
    struct Options {
        QHostAddress searchAddress = QHostAddress(QStringLiteral("239.255.255.250"));
        quint16 searchPort = 1900;
        QHostAddress bindAddress = QHostAddress::AnyIPv4;
        int searchIntervalMs = 30'000;
        int maxAgeCapSeconds = 1800;   // a longer max-age is taken as this
        bool joinMulticast = true;     // hear announcements
    };

    explicit SsdpDiscovery(Options options, QObject* parent = nullptr);
    explicit SsdpDiscovery(QObject* parent = nullptr) : SsdpDiscovery(Options{}, parent) {}
    ~SsdpDiscovery() override;

    void start();
    void search();
    QList<DlnaRenderer> renderers() const;
    // Drops entries whose max-age has run out (also run on every search).
    void expire();

signals:
    void renderersChanged(const QList<DlnaRenderer>& renderers);

private:
    struct Entry {
        std::optional<DlnaRenderer> renderer;   // none while its description is read
        QDateTime expires;
        int missed = 0;        // searches since its last answer
        bool fetching = false;
    };

    void readDatagrams(QUdpSocket* socket);
    void onMessage(const QByteArray& datagram, const QHostAddress& sender);
    void fetchDescription(const QString& usnKey, const QUrl& location);
    void remove(const QString& key);

    Options m_options;
    std::unique_ptr<QUdpSocket> m_socket;      // sends searches, hears answers
    std::unique_ptr<QUdpSocket> m_listener;    // hears announcements
    std::unique_ptr<QNetworkAccessManager> m_http;
    QTimer* m_timer = nullptr;
    QHash<QString, Entry> m_entries;           // by UDN
};

} // namespace velorin
