/*
 * Runs the receiving end of a transfer: it finds a LAN address, starts the HTTP endpoint there and
 * ties the endpoint's callbacks to logs, toasts and the changed() signal. The pairing state stays
 * in the handler, and the pending name, address and digits are looked up there on every call. The
 * user's answers go back through answerPrompt once they are matched with the code now shown. A
 * payload that parses as a JSON object stops the endpoint and then reaches the onDecrypted
 * callback from the event loop.
 */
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
    // A function rather than a fixed value, so each start looks again and a retry can find a
    // network that came up later.
    options.lanAddress = [] { return lanIPv4Address(); };
    options.turnedAway = TurnedAwayPeers::ofThisRun();
    const QPixmap picture = appIcon().pixmap(64);
    // ICO is tried first and PNG is the fallback where Qt cannot write ICO; if neither works, the
    // icon stays empty. The buffer is new on each pass, so a failed attempt leaves no bytes in the
    // next one.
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

// The handler is built from m_options, since the options parameter has already been moved from;
// this relies on m_options being declared before m_handler. The clock is held by pointer and
// reference, so it must outlive the receiver.
TransferReceiver::TransferReceiver(std::function<void(const QString&)> onDecrypted, TransferReceiverOptions options,
                                   TransferHello hello, QObject* parent)
    : QObject(parent), m_onDecrypted(std::move(onDecrypted)), m_options(std::move(options)), m_hello(std::move(hello)),
      m_handler(*m_options.clock, m_options.turnedAway)
{
    m_handler.icon = m_options.icon;
    m_handler.infoProvider = [this](const QHostAddress& peer) { return transferInfoJson(peer); };
    m_handler.pairingRequestHandler = [this](const QString& code, const TransferHello& sender, const QString&) {
        return onPairingRequest(code, sender);
    };
    m_handler.dataHandler = [this](const QString& code, const QString& text) { return onTransferData(code, text); };
    m_handler.dataFailed = [this](const QString&, const QString& error) { onTransferFailed(error); };
    m_handler.consentExpired = [this](const QString& code, const QString& name) { onPairingTimeout(code, name); };
    // Told once the endpoint has finished with the request that changed it.
    m_handler.promptChanged = [this] { QMetaObject::invokeMethod(this, &TransferReceiver::changed, Qt::QueuedConnection); };
    m_handler.setConsentTimeout(m_options.consentTimeout);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TransferReceiver::startTransferReceiver);
    // Queued, so the creator can connect to changed() before the first start emits it. Nothing is
    // served until the event loop runs.
    QMetaObject::invokeMethod(this, &TransferReceiver::startTransferReceiver, Qt::QueuedConnection);
}

// Stops the endpoint while everything its callbacks use still exists: m_announcedPeers and m_retry
// are declared after m_handler and so are destroyed before it.
TransferReceiver::~TransferReceiver() { dispose(); }

QString TransferReceiver::address() const
{
    // m_wifiAddress is never cleared once set, so after a stop it is the missing port that makes
    // the result empty.
    const auto port = m_handler.port();
    if (!m_wifiAddress || !port)
        return {};
    return QStringLiteral("http://%1:%2").arg(*m_wifiAddress).arg(*port);
}

std::optional<QString> TransferReceiver::pendingPeerName() const
{
    const std::optional<QString> code = pendingPeerCode();
    const PairingCode* entry = code ? m_handler.entry(*code) : nullptr;
    return entry ? std::optional(entry->sender.friendlyName) : std::nullopt;
}

QString TransferReceiver::pendingPeerAddress() const
{
    const std::optional<QString> code = pendingPeerCode();
    const PairingCode* entry = code ? m_handler.entry(*code) : nullptr;
    return entry ? entry->peer.toString() : QString();
}

QString TransferReceiver::pendingVerificationCode() const
{
    const std::optional<QString> code = pendingPeerCode();
    const PairingCode* entry = code ? m_handler.entry(*code) : nullptr;
    return entry ? entry->verificationCode : QString();
}

void TransferReceiver::startTransferReceiver()
{
    // Makes repeated calls harmless, whether from the timer, the queued first start or a caller.
    if (m_disposed || m_handler.isServing())
        return;
    const std::optional<QHostAddress> lan = m_options.lanAddress ? m_options.lanAddress() : std::nullopt;
    if (!lan) {
        // Warns on the first miss only, while the timer keeps looking, every 3000 ms by default.
        // The flag is reset once an address is found, so a later loss would be logged again.
        if (!m_noLan)
            logWarning(QStringLiteral("未找到局域网地址，无法接收数据"));
        m_noLan = true;
        m_retry.start(m_options.lanRetry);
        emit changed();
        return;
    }
    m_noLan = false;
    m_wifiAddress = lan->toString();
    // The retry timer is not armed on this path: after a failed listen, a new attempt needs
    // another call to this method.
    m_listenFailed = !m_handler.startTransferServer(*lan);
    emit changed();
}

QByteArray TransferReceiver::transferInfoJson(const QHostAddress& peer)
{
    // Once per device: a scanner knocking again and again raises no stream of toasts.
    if (!m_announcedPeers.contains(peer.toString())) {
        m_announcedPeers.insert(peer.toString());
        showPlainToast(appLocalizations().pick(QStringLiteral("A new device has joined"), QStringLiteral("有新设备加入")));
    }
    return m_hello.toJson();
}

bool TransferReceiver::onPairingRequest(const QString& code, const TransferHello& sender)
{
    // The differing fallbacks make an unreadable sender build lose even when our own is unreadable
    // too: 0 < 1. Equal builds pass: with 120 on our side, 120 is let through and 119 is refused.
    const long long peerBuild = buildNumberValue(sender.buildNumber).value_or(0);
    const long long ownBuild = buildNumberValue(m_hello.buildNumber).value_or(1);
    if (peerBuild < ownBuild) {
        // The peer's address is taken from the entry before rejectPairing changes the code's
        // state. The user gave no answer here, so this does not go through answerPrompt.
        if (const PairingCode* entry = m_handler.entry(code))
            m_handler.refusals().note(entry->peer, QStringLiteral("对方客户端版本过低，无法建立连接"));
        m_handler.rejectPairing(code);
        return false;
    }
    logInfo(QStringLiteral("等待用户同意接收 %1(%2) 的数据").arg(sender.friendlyName, code));
    return true;
}

void TransferReceiver::onPairingTimeout(const QString& code, const QString& name)
{
    logInfo(QStringLiteral("等待用户同意接收 %1(%2) 的数据超时").arg(name, code));
}

// Guards against a prompt that changed under the user's hand. If the page still shows code A when
// A expires and B takes its place, a click carrying A matches nothing, and B is neither accepted
// nor refused.
std::optional<QString> TransferReceiver::pendingMatching(const std::optional<QString>& code) const
{
    const std::optional<QString> pending = pendingPeerCode();
    if (!pending || (code && *code != *pending))
        return std::nullopt;
    return pending;
}

void TransferReceiver::askNow(const QString& address)
{
    const QHostAddress peer(address);
    // Text that does not parse as an address gives a null peer. When the handler declines, nothing
    // is logged or signalled.
    if (peer.isNull() || !m_handler.askNow(peer))
        return;
    logInfo(QStringLiteral("用户要求先询问 ") + address);
    emit changed();
}

void TransferReceiver::letTurnedAwayTryAgain()
{
    if (m_handler.turnedAway() == 0)
        return;
    // Logged before the set is emptied, as the count would be 0 afterwards.
    logInfo(QStringLiteral("用户允许已拒绝的 %1 台设备再试").arg(m_handler.turnedAway()));
    m_handler.forgetTurnedAway();
    emit changed();
}

void TransferReceiver::acceptTransfer(const std::optional<QString>& code)
{
    const std::optional<QString> pending = pendingMatching(code);
    if (!pending)
        return;
    logInfo(QStringLiteral("用户同意接收数据 ") + *pending);
    m_handler.answerPrompt(*pending, true);
    emit changed();
}

void TransferReceiver::rejectTransfer(const std::optional<QString>& code)
{
    const std::optional<QString> pending = pendingMatching(code);
    if (!pending)
        return;
    logInfo(QStringLiteral("用户拒绝接收数据 ") + *pending);
    m_handler.answerPrompt(*pending, false);
    emit changed();
}

// Checks only that the text is a JSON object, so {} passes and its entries are not looked at.
// Returning false leaves the endpoint running. The queued call copies the text and has this
// receiver as its context, so Qt drops it if the receiver is destroyed first.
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

// Reached both for a payload that did not open and for one that opened but is no JSON object. The
// reason goes to the log alone; the toast just says that it failed.
void TransferReceiver::onTransferFailed(const QString& error)
{
    logError(QStringLiteral("接收数据失败：") + error);
    showErrorToast(appLocalizations().pick(QStringLiteral("Failed"), QStringLiteral("失败")));
}

void TransferReceiver::dispose()
{
    if (m_disposed)
        return;
    // Set first and never reset: a start still queued returns at once, and a disposed receiver
    // cannot serve again.
    m_disposed = true;
    m_retry.stop();
    m_handler.stopTransferServer();
}

} // namespace velorin
