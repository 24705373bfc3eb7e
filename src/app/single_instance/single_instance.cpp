#include "app/single_instance/single_instance.h"

#include "base/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace velorin {
namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
// How long a later start keeps trying to reach the running one (which may still be starting).
constexpr int kReachMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& profileFolder, QObject* parent)
    : QObject(parent), m_folder(profileFolder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName(const QString& profileFolder)
{
    QString folder = QFileInfo(profileFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(profileFolder).absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("velorin-") + QString::fromLatin1(digest);
}

SingleInstance::Claim SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("instance.lock")));
    // The lock is held for the program's whole run, so its age says nothing; a lock whose holder
    // is gone (a crash) is taken over all the same.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(kReachMs);
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            // An unwritable profile: run rather than refuse to start.
            logWarning(QStringLiteral("无法创建实例锁：%1").arg(m_lock->fileName()));
            return Claim::ours;
        }
        if (askRunningToActivate())
            return Claim::handedOver;
        if (deadline.hasExpired())
            return Claim::unanswered;
        QThread::msleep(100);
    }
    listen();
    return Claim::ours;
}

bool SingleInstance::askRunningToActivate() const
{
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The running program closes the connection once it has read the request.
    socket.waitForDisconnected(1000);
    return true;
}

void SingleInstance::listen()
{
    const QString name = socketName(m_folder);
    // We hold the lock: a socket of that name is a crashed program's leftover.
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name)) {
        logWarning(QStringLiteral("无法监听实例套接字：") + m_server.errorString());
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            const auto answer = [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == kActivate) {
                    logInfo(QStringLiteral("另一次启动交出了窗口"));
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, answer);
            // The request may have been read before the connection was handed out.
            answer();
        }
    });
}

} // namespace velorin
