#pragma once

#include "lyrics/desktop_lyric/overlay_message_reader.h"

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

class QLocalServer;

namespace velorin {

// The main program's end of the channel: a local socket in the user's runtime folder that only
// the user can reach, taking one peer, the overlay process the program started. Messages sent
// before that peer connects wait for it.
class OverlayChannelServer : public QObject {
    Q_OBJECT
public:
    explicit OverlayChannelServer(QObject* parent = nullptr);
    ~OverlayChannelServer() override;

    // Listens at a fresh name; answers false when the socket cannot be made.
    bool listen();
    QString serverPath() const;
    // The process id the next peer must have; 0 refuses every peer.
    void expectPeer(qint64 pid);
    bool hasPeer() const { return m_peer; }

    void send(const QByteArray& message);
    // Drops the peer and whatever still waits for it.
    void dropPeer();

signals:
    void peerConnected();
    void peerDisconnected();
    void peerRefused(qint64 pid);

private:
    void onNewConnection();
    void flush();

    QLocalServer* m_server;
    QPointer<QLocalSocket> m_peer;
    qint64 m_expectedPid = 0;
    QList<QByteArray> m_waiting;
};

// The peer's process and user id of a connected local socket; false when they cannot be read.
bool localPeerCredentials(QLocalSocket& socket, qint64& pid, qint64& uid);

} // namespace velorin
