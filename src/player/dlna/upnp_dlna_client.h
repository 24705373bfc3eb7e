#pragma once

#include "player/dlna/dlna_client.h"
#include "player/dlna/soap_action.h"
#include "player/dlna/ssdp_discovery.h"

#include <memory>

class QNetworkAccessManager;
class QTimer;

namespace velorin {

// The control point: SSDP discovery plus AVTransport over SOAP on the connected renderer,
// whose transport state it polls while connected.
class UpnpDlnaClient : public DlnaClient {
    Q_OBJECT
public:
    struct Options {
        SsdpDiscovery::Options discovery;
        int statePollMs = 2000;
    };

    explicit UpnpDlnaClient(Options options, QObject* parent = nullptr);
    explicit UpnpDlnaClient(QObject* parent = nullptr) : UpnpDlnaClient(Options{}, parent) {}
    ~UpnpDlnaClient() override;

    // Starts discovery.
    void start();
    SsdpDiscovery& discovery() { return *m_discovery; }

    QList<DlnaRenderer> renderers() const override;
    std::optional<DlnaRenderer> connectedRenderer() const override { return m_connected; }
    DlnaCastState castState() const override { return m_state; }
    void connectRenderer(const QString& udn) override;
    void disconnectRenderer() override;
    QCoro::Task<> cast(QString url, QString title) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setPosition(std::chrono::milliseconds position) override;
    QCoro::Task<std::optional<std::chrono::milliseconds>> position() override;

    // Reads the transport state now.
    QCoro::Task<> refreshState();

private:
    // The connected renderer, or none with a log line naming the refused operation.
    std::optional<DlnaRenderer> target(const char* operation) const;
    QCoro::Task<bool> transport(QString action, SoapArguments arguments);
    void setState(DlnaCastState state);
    void onRenderers(const QList<DlnaRenderer>& renderers);

    Options m_options;
    std::unique_ptr<SsdpDiscovery> m_discovery;
    std::unique_ptr<QNetworkAccessManager> m_http;
    QTimer* m_poll = nullptr;
    std::optional<DlnaRenderer> m_connected;
    DlnaCastState m_state = DlnaCastState::noAudio;
};

// A minimal DIDL-Lite item for a cast URL.
QString castMetadata(const QString& url, const QString& title);

} // namespace velorin
