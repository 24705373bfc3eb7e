/*
 * Sends newline-ended messages one way over a local socket to a single overlay process, and holds
 * them while none is connected. The server must be listening and the overlay's process id
 * announced before its connection is handled, since others are refused. Sending and connecting
 * both end in the same flush, which keeps messages in order.
 */
#include "lyrics/desktop_lyric/overlay_channel.h"

#include "base/logging.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QDir>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace velorin {

namespace {

constexpr int kMaxWaitingMessages = 64;

} // namespace

bool localPeerCredentials(QLocalSocket& socket, qint64& pid, qint64& uid)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
    // The kernel records these credentials for the connected peer, so they do not depend on
    // anything the peer writes. On failure `pid` and `uid` keep the caller's values.
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return false;
    pid = cred.pid;
    uid = cred.uid;
    return true;
}

OverlayChannelServer::OverlayChannelServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // Takes effect only if set before listening starts.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(4);
    connect(m_server, &QLocalServer::newConnection, this, &OverlayChannelServer::onNewConnection);
}

OverlayChannelServer::~OverlayChannelServer() = default;

bool OverlayChannelServer::listen()
{
    if (m_server->isListening())
        return true;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return false;
    // The process id and 64 random bits, padded to 16 hex digits, keep the socket names of several
    // running instances apart.
    const QString name = QStringLiteral("velorin-lyric-%1-%2.sock")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    if (!m_server->listen(QDir(folder).filePath(name))) {
        logError(QStringLiteral("桌面歌词通道创建失败：") + m_server->errorString());
        return false;
    }
    return true;
}

QString OverlayChannelServer::serverPath() const
{
    return m_server->fullServerName();
}

void OverlayChannelServer::expectPeer(qint64 pid)
{
    m_expectedPid = pid;
}

void OverlayChannelServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        qint64 pid = 0;
        qint64 uid = -1;
        const bool known = localPeerCredentials(*socket, pid, uid);
        // An expected id of 0 means nobody is awaited, and a second connection is refused while
        // one peer is held.
        if (!known || m_expectedPid == 0 || pid != m_expectedPid || uid != qint64(getuid()) || m_peer) {
            logWarning(QStringLiteral("拒绝桌面歌词通道连接：") + QString::number(pid));
            socket->abort();
            socket->deleteLater();
            emit peerRefused(pid);
            continue;
        }
        socket->setParent(this);
        m_peer = socket;
        // The overlay says nothing; whatever it sends is read and thrown away.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // dropPeer clears m_peer before disconnecting, so a deliberate drop emits no
            // peerDisconnected.
            if (m_peer == socket) {
                m_peer.clear();
                emit peerDisconnected();
            }
            socket->deleteLater();
        });
        emit peerConnected();
        flush();
    }
}

void OverlayChannelServer::send(const QByteArray& message)
{
    // A newline inside a message would split it in two for the reader.
    if (message.size() > kOverlayMessageLimit || message.contains('\n'))
        return;
    m_waiting.append(message);
    // The oldest go first: a 65th waiting message pushes out the first, keeping the newest states.
    while (m_waiting.size() > kMaxWaitingMessages)
        m_waiting.removeFirst();
    flush();
}

void OverlayChannelServer::flush()
{
    // Without a peer the queue stays as it is until a connection is accepted.
    if (!m_peer)
        return;
    for (const QByteArray& message : std::as_const(m_waiting))
        m_peer->write(message + '\n');
    m_waiting.clear();
    m_peer->flush();
}

void OverlayChannelServer::dropPeer()
{
    // Leftover messages must not reach the next overlay, which is admitted only after a new
    // expectPeer call.
    m_waiting.clear();
    m_expectedPid = 0;
    if (QLocalSocket* peer = m_peer) {
        m_peer.clear();
        peer->disconnectFromServer();
        peer->deleteLater();
    }
}

} // namespace velorin
