#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>

namespace velorin::test {

// A certificate of its own making and its key, written by the openssl tool into `folder`.
// Without a subject alternative name it matches no address either, as most home servers' do.
struct SelfSignedIdentity {
    QSslCertificate certificate;
    QSslKey key;
    bool isNull() const { return certificate.isNull() || key.isNull(); }
};
SelfSignedIdentity makeSelfSignedIdentity(const QString& folder, const QString& commonName);

// An HTTPS server on 127.0.0.1 with a self-signed certificate. Every request that gets through
// the handshake is recorded and answered 200 with `body` (JSON; by default a Subsonic "ok" in
// XML or JSON, as the request asks); the connection then closes.
class TlsFakeServer : public QObject {
    Q_OBJECT
public:
    explicit TlsFakeServer(const SelfSignedIdentity& identity, QObject* parent = nullptr);

    // The certificate later handshakes present.
    void setIdentity(const SelfSignedIdentity& identity);
    void setBody(QByteArray body) { m_body = std::move(body); }

    quint16 port() const { return m_server.serverPort(); }
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;
    // The request heads received, in order (request line and headers).
    const QList<QByteArray>& requests() const { return m_requests; }

private:
    void accept();

    QSslServer m_server;
    QByteArray m_body;
    QList<QByteArray> m_requests;
};

} // namespace velorin::test
