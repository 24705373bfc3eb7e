#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace velorin::test {

// An X session manager (XSMP over ICE), as a desktop session runs one, for the programs a test
// starts with SESSION_MANAGER set to `address()`. It listens on this machine's local sockets
// only, lets every local client in, and ends the session when told: it asks each registered
// client to save, as at a logout, and records when each says it is done. One per process
// (the protocol library keeps its state globally).
class FakeSessionManager : public QObject {
    Q_OBJECT
public:
    FakeSessionManager();
    ~FakeSessionManager() override;

    // Empty when it listens, else why it does not.
    QString start();
    // The value of SESSION_MANAGER for the clients.
    QString address() const { return m_address; }
    int registeredClients() const { return int(m_clients.size()); }
    // The logout: every registered client is asked to save its data for a shutdown, without
    // talking to the user.
    void endSession();
    // The clients that answered the save: how many, and whether all said they saved.
    int savesDone() const { return m_savesDone; }
    bool allSaved() const { return m_allSaved; }

    // Called by the protocol library's callbacks.
    void clientRegistered(void* smsConn);
    void saveDone(bool success);
    void clientGone(void* smsConn);

private:
    struct Connection;
    void accept(void* listenObj);
    void process(Connection* connection);

    bool m_listening = false;
    int m_listenCount = 0;
    void** m_listenObjs = nullptr;
    QList<QSocketNotifier*> m_listenNotifiers;
    QList<std::shared_ptr<Connection>> m_connections;
    QList<void*> m_clients;
    QString m_address;
    int m_savesDone = 0;
    bool m_allSaved = true;
};

} // namespace velorin::test
