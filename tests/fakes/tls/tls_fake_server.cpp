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
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return {};
    return {QSslCertificate(readAll(certPath), QSsl::Pem), QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem)};
}

TlsFakeServer::TlsFakeServer(const SelfSignedIdentity& identity, QObject* parent)
    : QObject(parent), m_body(R"({"subsonic-response":{"status":"ok","version":"1.16.1","type":"fake"}})")
{
    setIdentity(identity);
    m_server.setHandshakeTimeout(10000);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &TlsFakeServer::accept);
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
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            m_requests << buffer->left(end);
            buffer->clear();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
            socket->disconnectFromHost();
        });
    }
}

} // namespace velorin::test
