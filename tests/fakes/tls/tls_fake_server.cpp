/*
 * Answers HTTPS requests on a local port with a fixed reply. The openssl tool makes the
 * certificate and key, the constructor installs them and starts listening, and each accepted
 * socket gets its own buffer and read handler, which records the request head, replies and closes.
 * It all runs on signals, so the event loop of the object's thread must run for a request to be
 * served.
 */
#include "fakes/tls/tls_fake_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

namespace velorin::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Blocks until openssl ends. A second call with the same folder and name writes to the same two
// files. The key is stored without a passphrase (-nodes), so it can be read back below without
// one.
SelfSignedIdentity makeSelfSignedIdentity(const QString& folder, const QString& commonName)
{
    const QDir dir(folder);
    const QString stem = QStringLiteral("tls-") + commonName;
    const QString keyPath = dir.filePath(stem + QStringLiteral(".key"));
    const QString certPath = dir.filePath(stem + QStringLiteral(".pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName});
    // The wait also fails when openssl cannot be started or takes over a minute; the caller sees
    // each of these as an identity whose isNull() is true.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return SelfSignedIdentity{QSslCertificate(), QSslKey()};
    // The key algorithm given here must match the "ec" passed to -newkey.
    return {QSslCertificate(readAll(certPath), QSsl::Pem), QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem)};
}

TlsFakeServer::TlsFakeServer(const SelfSignedIdentity& identity, QObject* parent)
    : QObject(parent)
{
    setIdentity(identity);
    m_server.setHandshakeTimeout(10000);
    // QSslServer queues a connection here once its handshake is done, so a client that refuses the
    // certificate never reaches accept().
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TlsFakeServer::accept);
    // Port 0 lets the system pick a free one, which port() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
}

void TlsFakeServer::setIdentity(const SelfSignedIdentity& identity)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(tls);
}

QString TlsFakeServer::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

void TlsFakeServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The handler holds the buffer by shared pointer, so it lives as long as the socket's
        // connection to the handler.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A head can arrive in pieces; until the blank line is there, the handler only
            // collects. A request body is not waited for.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            m_requests << head;
            buffer->clear();
            // By default a Subsonic server's "ok", in the form the request asks for.
            const bool json = head.left(head.indexOf("\r\n")).contains("f=json");
            // A body that was set wins over the form the request asks for and goes out as JSON.
            const QByteArray body = !m_body.isEmpty() ? m_body
                : json ? QByteArray(R"({"subsonic-response":{"status":"ok","version":"1.16.1"}})")
                       : QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                    R"(<subsonic-response xmlns="http://subsonic.org/restapi" status="ok" version="1.16.1"/>)");
            socket->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: ") + (json || !m_body.isEmpty() ? "application/json" : "text/xml")
                          + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Bytes still waiting to be written are sent before the socket closes.
            socket->disconnectFromHost();
        });
    }
}

} // namespace velorin::test
