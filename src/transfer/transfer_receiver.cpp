#include "transfer/transfer_receiver.h"

#include "app/pictures/app_pictures.h"
#include "base/logging.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "transfer/lan_address.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QJsonDocument>

namespace velorin {

TransferReceiverOptions TransferReceiverOptions::programDefaults()
{
    TransferReceiverOptions options;
    options.lanAddress = [] { return lanIPv4Address(); };
    const QPixmap picture = appIcon().pixmap(64);
    for (const char* format : {"ICO", "PNG"}) {
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        if (picture.save(&file, format)) {
            options.icon = file.data();
            break;
        }
    }
    return options;
}

TransferReceiver::TransferReceiver(std::function<void(const QString&)> onDecrypted, TransferReceiverOptions options,
                                   TransferHello hello, QObject* parent)
    : QObject(parent), m_onDecrypted(std::move(onDecrypted)), m_options(std::move(options)), m_hello(std::move(hello)),
      m_handler(*m_options.clock)
{
    m_handler.icon = m_options.icon;
    m_handler.infoProvider = [this] { return transferInfoJson(); };
    m_handler.pairingRequestHandler = [this](const QString& code, const TransferHello& sender, const QString& check) {
        onPairingRequest(code, sender, check);
    };
    m_handler.dataHandler = [this](const QString& code, const QString& text) { return onTransferData(code, text); };
    m_handler.dataFailed = [this](const QString&, const QString& error) { onTransferFailed(error); };
    m_consentTimer.setSingleShot(true);
    QMetaObject::invokeMethod(this, &TransferReceiver::startTransferReceiver, Qt::QueuedConnection);
}

TransferReceiver::~TransferReceiver() { dispose(); }

QString TransferReceiver::address() const
{
    const auto port = m_handler.port();
    if (!m_wifiAddress || !port)
        return {};
    return QStringLiteral("http://%1:%2").arg(*m_wifiAddress).arg(*port);
}

void TransferReceiver::startTransferReceiver()
{
    if (m_disposed || m_handler.isServing())
        return;
    const std::optional<QHostAddress> lan = m_options.lanAddress ? m_options.lanAddress() : std::nullopt;
    if (!lan)
        return;
    m_wifiAddress = lan->toString();
    if (m_handler.startTransferServer(*lan))
        emit changed();
}

QByteArray TransferReceiver::transferInfoJson()
{
    showPlainToast(appLocalizations().pick(QStringLiteral("A new device has joined"), QStringLiteral("有新设备加入")));
    return m_hello.toJson();
}

void TransferReceiver::onPairingRequest(const QString& code, const TransferHello& sender, const QString& verification)
{
    const long long peerBuild = buildNumberValue(sender.buildNumber).value_or(0);
    const long long ownBuild = buildNumberValue(m_hello.buildNumber).value_or(1);
    if (peerBuild < ownBuild) {
        logWarning(QStringLiteral("对方客户端版本过低，无法建立连接"));
        m_handler.rejectPairing(code);
        return;
    }
    const bool changedRequest = m_pendingCode != code || m_pendingName != sender.friendlyName;
    m_pendingCode = code;
    m_pendingName = sender.friendlyName;
    m_pendingVerification = verification;
    if (changedRequest)
        emit changed();
    m_consentTimer.stop();
    m_consentTimer.disconnect();
    const QString name = sender.friendlyName;
    connect(&m_consentTimer, &QTimer::timeout, this, [this, code, name] { onPairingTimeout(code, name); });
    m_consentTimer.start(m_options.consentTimeout);
    if (changedRequest)
        logInfo(QStringLiteral("等待用户同意接收 %1(%2) 的数据").arg(name, code));
}

void TransferReceiver::onPairingTimeout(const QString& code, const QString& name)
{
    logInfo(QStringLiteral("等待用户同意接收 %1(%2) 的数据超时").arg(name, code));
    m_handler.rejectPairing(code);
    clearPending();
}

void TransferReceiver::clearPending()
{
    m_pendingCode.reset();
    m_pendingName.reset();
    m_pendingVerification.clear();
    m_consentTimer.stop();
    emit changed();
}

void TransferReceiver::acceptTransfer()
{
    if (!m_pendingCode)
        return;
    logInfo(QStringLiteral("用户同意接收数据 ") + *m_pendingCode);
    m_handler.acceptPairing(*m_pendingCode);
    clearPending();
}

void TransferReceiver::rejectTransfer()
{
    if (!m_pendingCode)
        return;
    logInfo(QStringLiteral("用户拒绝接收数据 ") + *m_pendingCode);
    m_handler.rejectPairing(*m_pendingCode);
    clearPending();
}

bool TransferReceiver::onTransferData(const QString&, const QString& text)
{
    logDebug(QStringLiteral("接收到数据"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        onTransferFailed(QStringLiteral("the payload is no JSON object"));
        return false;
    }
    logDebug(QStringLiteral("数据解密成功"));
    // One payload per session: nobody else gets to post once this one is read.
    m_handler.stopTransferServer();
    emit changed();
    // Later: the page may replace itself, and this receiver with it, on the text.
    QMetaObject::invokeMethod(
        this, [this, text] { if (m_onDecrypted) m_onDecrypted(text); }, Qt::QueuedConnection);
    return true;
}

void TransferReceiver::onTransferFailed(const QString& error)
{
    logError(QStringLiteral("接收数据失败：") + error);
    showErrorToast(appLocalizations().pick(QStringLiteral("Failed"), QStringLiteral("失败")));
}

void TransferReceiver::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_consentTimer.stop();
    m_handler.stopTransferServer();
}

} // namespace velorin
