#include "app/single_instance/single_instance.h"

#include "base/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velorin {
namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");
// How long a later start keeps trying to reach the running one (which may still be starting).
constexpr int kReachMs = 5000;
// The longest path a local socket can have.
constexpr int kMaxSocketPath = int(sizeof(sockaddr_un::sun_path)) - 1;

// A real folder (not a link) of this user's, closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool makePrivateFolder(const QString& path)
{
    // One that is there already is judged as it is: another user's is not ours to use.
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path);
}

// A socket file that this user made.
bool isOwnSocket(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

// The user at the other end of a local connection, as the kernel tells it.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool isOwnPeer(qintptr descriptor) { return peerUser(descriptor) == ::geteuid(); }

} // namespace

SingleInstance::SingleInstance(const QString& profileFolder, QObject* parent)
    : QObject(parent), m_folder(profileFolder)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& profileFolder)
{
    QString folder = QFileInfo(profileFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(profileFolder).absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("/velorin-") + QString::fromLatin1(digest);
    const auto fits = [&name](const QString& in) { return QFile::encodeName(in + name).size() <= kMaxSocketPath; };
    // The session's own folder; without one (or one others can reach), a folder in the profile;
    // where that path is too long for a socket, one of this user's in the temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && fits(runtime) && isPrivateFolder(runtime))
        return runtime + name;
    const QString inProfile = QDir(folder).filePath(QStringLiteral("run"));
    if (fits(inProfile) && makePrivateFolder(inProfile))
        return inProfile + name;
    const QString inTemp = QDir::tempPath() + QStringLiteral("/velorin-") + QString::number(::geteuid());
    if (fits(inTemp) && makePrivateFolder(inTemp))
        return inTemp + name;
    return {};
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
    const QString path = socketPath(m_folder);
    if (path.isEmpty() || !isOwnSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return false;
    // Only a program of this user's is handed the start.
    if (!isOwnPeer(socket.socketDescriptor()))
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
    const QString path = socketPath(m_folder);
    if (path.isEmpty()) {
        logWarning(QStringLiteral("没有仅本用户可写的文件夹存放实例套接字：再次启动时无法交出窗口"));
        return;
    }
    // We hold the lock: a socket there is a crashed program's leftover, in a folder of ours.
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        logWarning(QStringLiteral("无法监听实例套接字：") + m_server.errorString());
        return;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!isOwnPeer(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            const auto answer = [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == kActivate) {
                    logInfo(QStringLiteral("另一次启动交出了窗口"));
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, this, answer);
            // The request may have been read before the connection was handed out.
            answer();
        }
    });
}

} // namespace velorin
