/*
 * Plays the session manager's side of the X session protocol inside the test process, so a client
 * can be told that the session ends. start() opens local sockets and composes the address for
 * clients; Qt socket notifiers then drive accept() for new connections and process() for their
 * messages. libSM calls the free functions below, which pass registration, finished saves and
 * departures on to the FakeSessionManager given as their data pointer. endSession() asks the
 * registered clients to save, and their replies arrive later through the same notifiers.
 */
#include "fake_session_manager.h"

#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>

// The transport layer inside libICE: a transport named here is left out of the next listen.
extern "C" int _IceTransNoListen(const char* protocol);

namespace velorin::test {

// Pairs an ICE connection with the notifier that watches its socket. The notifier has to go first,
// as it refers to the connection's descriptor.
struct FakeSessionManager::Connection {
    IceConn ice = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

FakeSessionManager* managerOf(SmPointer data)
{
    return static_cast<FakeSessionManager*>(data);
}

// Only local sockets listen: any client that reaches them is on this machine.
Bool anyLocalClient(char*)
{
    return True;
}

// The library's own handler ends the process when a client goes away mid-message.
void keepGoing(IceConn) {}

// Every client gets a new id, even one that offers an earlier id. The callback owns previousId and
// the generated id, and frees both.
Status registerClient(SmsConn conn, SmPointer data, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    const Status status = SmsRegisterClientReply(conn, id);
    std::free(id);
    managerOf(data)->clientRegistered(conn);
    return status;
}

// Grants the request at once; there is no queue that would let clients interact one after another.
void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) {}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Lets the client go on at once instead of waiting until the other clients have finished their
// first phase.
void saveYourselfPhase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer data, Bool success)
{
    managerOf(data)->saveDone(success);
}

void closeConnection(SmsConn conn, SmPointer data, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    // Forget the client while conn is still valid; SmsCleanUp frees it, and endSession must not
    // reach it after that.
    managerOf(data)->clientGone(conn);
    // Fetched before SmsCleanUp, because conn can't be asked for it afterwards.
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

// The callback owns the array and its properties. They are freed and not kept, which is why
// getProperties reports none.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
    // Each callback set here needs its bit in the mask above, or libSM does not take it over.
    callbacks->register_client = {registerClient, data};
    callbacks->interact_request = {interactRequest, data};
    callbacks->interact_done = {interactDone, data};
    callbacks->save_yourself_request = {saveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {saveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {saveYourselfDone, data};
    callbacks->close_connection = {closeConnection, data};
    callbacks->set_properties = {setProperties, data};
    callbacks->delete_properties = {deleteProperties, data};
    callbacks->get_properties = {getProperties, data};
    // A non-zero status accepts the client.
    return 1;
}

} // namespace

FakeSessionManager::FakeSessionManager() = default;

FakeSessionManager::~FakeSessionManager()
{
    // Stop watching the listening sockets before they are closed further down.
    qDeleteAll(m_listenNotifiers);
    for (const auto& connection : m_connections) {
        connection->notifier.reset();
        // Without this the library would first negotiate the shutdown with the client instead of
        // closing at once.
        IceSetShutdownNegotiation(connection->ice, False);
        IceCloseConnection(connection->ice);
    }
    if (m_listenObjs)
        IceFreeListenObjs(m_listenCount, reinterpret_cast<IceListenObj*>(m_listenObjs));
}

// Returns an empty string on success and otherwise the reason for the failure.
QString FakeSessionManager::start()
{
    IceSetIOErrorHandler(keepGoing);
    char error[256] = {};
    if (!SmsInitialize("Velorin tests", "1.0", newClient, this, anyLocalClient, sizeof error, error))
        return QStringLiteral("the session protocol did not start: ") + QString::fromLocal8Bit(error);
    // no network listener: the tests talk only to this machine
    for (const char* transport : {"tcp", "inet", "inet6"})
        _IceTransNoListen(transport);
    IceListenObj* objects = nullptr;
    if (!IceListenForConnections(&m_listenCount, &objects, sizeof error, error) || m_listenCount == 0)
        return QStringLiteral("no session socket: ") + QString::fromLocal8Bit(error);
    // Stored before the address checks, so the destructor frees the listeners even when start()
    // returns early.
    m_listenObjs = reinterpret_cast<void**>(objects);
    for (int i = 0; i < m_listenCount; ++i) {
        char* where = IceGetListenConnectionString(objects[i]);
        const QString address = QString::fromLocal8Bit(where);
        std::free(where);
        // A second guard after the transports were switched off: a listener with any other address
        // prefix makes start() fail.
        if (!address.startsWith(QLatin1String("local/")) && !address.startsWith(QLatin1String("unix/")))
            return QStringLiteral("a session socket off this machine: ") + address;
        // Lets clients in without an authentication cookie.
        IceSetHostBasedAuthProc(objects[i], anyLocalClient);
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(objects[i]), QSocketNotifier::Read, this);
        void* object = objects[i];
        connect(notifier, &QSocketNotifier::activated, this, [this, object] { accept(object); });
        m_listenNotifiers << notifier;
    }
    // Joins the addresses of all listeners into one string, the form that SESSION_MANAGER takes.
    char* ids = IceComposeNetworkIdList(m_listenCount, objects);
    m_address = QString::fromLocal8Bit(ids);
    std::free(ids);
    return {};
}

void FakeSessionManager::accept(void* listenObj)
{
    IceAcceptStatus status;
    IceConn ice = IceAcceptConnection(static_cast<IceListenObj>(listenObj), &status);
    if (!ice)
        return;
    auto connection = std::make_shared<Connection>();
    connection->ice = ice;
    connection->notifier = std::make_unique<QSocketNotifier>(IceConnectionNumber(ice), QSocketNotifier::Read);
    // The slot holds a plain pointer on purpose: a shared one would sit in the notifier that the
    // Connection owns and keep both alive for ever. m_connections is the owner.
    Connection* raw = connection.get();
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { process(raw); });
    m_connections << connection;
}

void FakeSessionManager::process(Connection* connection)
{
    const IceProcessMessagesStatus status = IceProcessMessages(connection->ice, nullptr, nullptr);
    const IceConnectStatus state = IceConnectionStatus(connection->ice);
    const bool gone = status == IceProcessMessagesConnectionClosed;
    if (!gone && status != IceProcessMessagesIOError && state != IceConnectRejected && state != IceConnectIOError)
        return;
    // A connection that the library has already closed must not be closed a second time.
    if (!gone) {
        IceSetShutdownNegotiation(connection->ice, False);
        IceCloseConnection(connection->ice);
    }
    // after the loop has left this notifier's signal
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        if (m_connections[i].get() == connection) {
            std::shared_ptr<Connection> dropped = m_connections.takeAt(i);
            dropped->notifier->setEnabled(false);
            // This runs inside the notifier's own activated signal, so letting the unique_ptr
            // delete it here would destroy the sender during its call. deleteLater waits for the
            // event loop.
            dropped->notifier.release()->deleteLater();
            break;
        }
    }
}

// Asks each client to save both global and local state for a shutdown, without user interaction.
// It returns at once; the results come in through saveDone.
void FakeSessionManager::endSession()
{
    for (void* client : m_clients)
        SmsSaveYourself(static_cast<SmsConn>(client), SmSaveBoth, True, SmInteractStyleNone, False);
}

void FakeSessionManager::clientRegistered(void* smsConn)
{
    m_clients << smsConn;
}

void FakeSessionManager::saveDone(bool success)
{
    ++m_savesDone;
    // One failure sticks: after true, false, true the result is still false.
    m_allSaved = m_allSaved && success;
}

void FakeSessionManager::clientGone(void* smsConn)
{
    m_clients.removeAll(smsConn);
}

} // namespace velorin::test
