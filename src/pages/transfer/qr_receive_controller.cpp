/*
 * Runs the receiving side of a transfer for its page: start() creates a TransferReceiver, and
 * nearly all the texts and flags shown are derived from it on each changed(). The user's answers
 * go back to it through accept(), reject(), askNow() and letTurnedAwayTryAgain(). When a payload
 * arrives, openReceivedTransfer() stops the receiver and hands the text to the data transfer page.
 * Before start() the accessors return empty or false, so the page can bind to them at once.
 */
#include "pages/transfer/qr_receive_controller.h"

#include "app/router/app_router.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/navigation/page_router.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velorin {
namespace {

QString pick(const char* en, const char* zh) { return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh)); }

} // namespace

QrReceiveEnvironment QrReceiveEnvironment::programDefaults()
{
    QrReceiveEnvironment env;
    env.receiverOptions = [] { return TransferReceiverOptions::programDefaults(); };
    env.openReceived = [](const QString& text) {
        AppRouter& router = pageRouter();
        // Popped before the push, so that going back from the data transfer page does not lead to
        // a receive page whose receiver has stopped.
        router.pop();
        router.pushNamed(QStringLiteral("dataTransfer"), {}, {}, text);
    };
    return env;
}

QrReceiveController::QrReceiveController(QObject* parent) : QrReceiveController(QrReceiveEnvironment::programDefaults(), parent) {}

QrReceiveController::QrReceiveController(QrReceiveEnvironment env, QObject* parent) : QObject(parent), m_env(std::move(env)) {}

QrReceiveController::~QrReceiveController() = default;

void QrReceiveController::start()
{
    // One receiver per controller: dispose() keeps the object, so a later start() also returns
    // here.
    if (m_receiver)
        return;
    // The callback may hold a bare this, because the receiver belongs to this controller and is
    // destroyed with it.
    m_receiver = std::make_unique<TransferReceiver>([this](const QString& text) { openReceivedTransfer(text); },
                                                    m_env.receiverOptions ? m_env.receiverOptions() : TransferReceiverOptions{});
    connect(m_receiver.get(), &TransferReceiver::changed, this, &QrReceiveController::changed);
    // Sent by hand, since anything the receiver signalled in its constructor came before the
    // connection above.
    emit changed();
}

void QrReceiveController::dispose()
{
    if (m_receiver)
        m_receiver->dispose();
}

QString QrReceiveController::address() const { return m_receiver ? m_receiver->address() : QString(); }

QString QrReceiveController::friendlyName() const { return m_receiver ? m_receiver->hello().friendlyName : QString(); }

// Also guards the pointer: where this is true m_receiver exists, which is why the texts below use
// it without a check of their own.
bool QrReceiveController::consentShown() const { return m_receiver && m_receiver->pendingPeerCode().has_value(); }

QString QrReceiveController::consentCode() const
{
    return m_receiver ? m_receiver->pendingPeerCode().value_or(QString()) : QString();
}

// A missing LAN address is reported ahead of a failed listen, as it is the cause the user can act
// on. An empty result means there is no problem to show.
QString QrReceiveController::problemText() const
{
    if (!m_receiver)
        return {};
    if (m_receiver->noLanAddress())
        return pick("This device has no local network address, so no other device can reach it. Connect it to the "
                    "same network as the other device; the QR code appears once it is connected.",
                    "本设备没有局域网地址，其他设备无法连接到它。请将其连接到与另一台设备相同的网络，连接后即会显示二维码。");
    if (m_receiver->listenFailed())
        return appLocalizations().isChinese()
            ? QStringLiteral("无法在 %1 上开始接收数据。").arg(m_receiver->wifiAddress().value_or(QString()))
            : QStringLiteral("Receiving could not start on %1.").arg(m_receiver->wifiAddress().value_or(QString()));
    return {};
}

QString QrReceiveController::consentText() const
{
    if (!consentShown())
        return {};
    const QString name = m_receiver->pendingPeerName().value_or(QString());
    // A sender that gave no name and one that gave an empty name both appear as "Unknown", so the
    // address in brackets is never left without a label.
    const QString shown = name.isEmpty() ? pick("Unknown", "未知") : name;
    return shown + QStringLiteral(" (") + m_receiver->pendingPeerAddress() + QLatin1Char(')')
        + pick(" wants to share data with you", " 想要与您共享数据");
}

QString QrReceiveController::waitingText() const
{
    // The same count serves this text and lineText(), but in turn: with two devices waiting, it
    // appears here while the prompt is open and in lineText() while it is not, never in both.
    const int others = consentShown() ? m_receiver->waitingPeers() : 0;
    if (others < 1)
        return {};
    if (others == 1)
        return pick("Another device is waiting for its turn", "另有一台设备在等待");
    return appLocalizations().isChinese() ? QStringLiteral("另有 %1 台设备在等待").arg(others)
                                          : QStringLiteral("%1 other devices are waiting for their turn").arg(others);
}

QString QrReceiveController::lineText() const
{
    if (!m_receiver)
        return {};
    const bool zh = appLocalizations().isChinese();
    QStringList lines;
    if (const int waiting = consentShown() ? 0 : m_receiver->waitingPeers(); waiting > 0)
        lines << (zh ? QStringLiteral("有 %1 台设备在等待").arg(waiting)
                  : waiting == 1 ? QStringLiteral("1 device is waiting for its turn")
                                 : QStringLiteral("%1 devices are waiting for their turn").arg(waiting));
    // Does not depend on the prompt. With no prompt, one device waiting and two turned away, the
    // result is two lines; with the prompt open, only this one.
    if (const int away = m_receiver->turnedAwayPeers(); away > 0)
        lines << (zh ? (away == 1 ? QStringLiteral("已拒绝 1 台设备，不会再询问它。")
                                  : QStringLiteral("已拒绝 %1 台设备，不会再询问它们。").arg(away))
                  : away == 1 ? QStringLiteral("1 device was turned away and is not asked about again.")
                              : QStringLiteral("%1 devices were turned away and are not asked about again.").arg(away));
    return lines.join(QLatin1Char('\n'));
}

// Each row carries the address apart from the text, because the page hands it back to askNow(),
// while the text is for reading only.
QVariantList QrReceiveController::waitingDevices() const
{
    QVariantList devices;
    if (!m_receiver)
        return devices;
    for (const WaitingSender& sender : m_receiver->waitingSenders()) {
        const QString name = sender.name.isEmpty() ? pick("Unknown", "未知") : sender.name;
        devices.append(QVariantMap{{QStringLiteral("address"), sender.peer.toString()},
                                   {QStringLiteral("text"), name + QStringLiteral(" (") + sender.peer.toString() + QLatin1Char(')')}});
    }
    return devices;
}

// Asking about a chosen device is offered only while no prompt is open, so the user has one
// question at a time to answer.
bool QrReceiveController::canAskNow() const { return m_receiver && !consentShown(); }

bool QrReceiveController::canLetTryAgain() const { return m_receiver && m_receiver->turnedAwayPeers() > 0; }

QString QrReceiveController::askNowText() { return pick("Ask now", "现在询问"); }

QString QrReceiveController::letTryAgainText() { return pick("Let them try again", "允许它们再试"); }

void QrReceiveController::askNow(const QString& address)
{
    // An empty address names no device and is ignored, as are calls before start().
    if (m_receiver && !address.isEmpty())
        m_receiver->askNow(address);
}

void QrReceiveController::letTurnedAwayTryAgain()
{
    if (m_receiver)
        m_receiver->letTurnedAwayTryAgain();
}

QString QrReceiveController::verificationText() const
{
    // Without a prompt there are no digits to compare, and the line asking for the comparison must
    // not stand alone.
    if (!consentShown())
        return {};
    const QString digits = m_receiver->pendingVerificationCode();
    // The digits on a line of their own: never split between two lines.
    return pick("Accept only if the other device shows:", "仅当对方设备显示以下数字时接收：") + QLatin1Char('\n') + digits.left(3)
        + QLatin1Char(' ') + digits.mid(3);
}

QString QrReceiveController::title() { return pick("Add by QR Code", "扫描二维码添加"); }
QString QrReceiveController::deviceNameText() { return pick("Device Name", "设备名称"); }
QString QrReceiveController::hintText()
{
    return pick("Please open 'Velorin' on another device, scan the QR code or enter the URL to add.",
                "请在其他设备上打开「Velorin」，扫描二维码或输入网址以添加。");
}
QString QrReceiveController::addressHintText()
{
    return pick("On the device that sends, type this address into the search box",
                "在发送数据的设备上，将此地址输入搜索框");
}
QString QrReceiveController::acceptText() { return pick("Accept", "接收"); }
QString QrReceiveController::rejectText() { return pick("Reject", "拒绝"); }

void QrReceiveController::accept(const QString& code)
{
    // consentCode() is empty when no pairing is pending, so a press that comes after the prompt
    // has gone does nothing. reject() follows the same rule.
    if (m_receiver && !code.isEmpty())
        m_receiver->acceptTransfer(code);
}

void QrReceiveController::reject(const QString& code)
{
    if (m_receiver && !code.isEmpty())
        m_receiver->rejectTransfer(code);
}

void QrReceiveController::copyAddress()
{
    const QString text = address();
    // Before an address is known nothing is copied, which leaves the clipboard as it was and shows
    // no success message.
    if (text.isEmpty())
        return;
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showSuccessToast(pick("Copy Success", "复制成功"));
}

void QrReceiveController::openReceivedTransfer(const QString& text)
{
    // Looks at the first and last character only: "[1]" or an object followed by a line break is
    // dropped, while "{x}" passes and is left to the reader of the data transfer page. The
    // receiver keeps running after a refusal.
    if (!m_receiver || !text.startsWith(QLatin1Char('{')) || !text.endsWith(QLatin1Char('}')))
        return;
    // Stopped but not deleted, because this runs inside the receiver's own callback, and deleting
    // it would destroy the function being executed.
    m_receiver->dispose();
    // Kept last, since leaving the page may destroy this controller.
    if (m_env.openReceived)
        m_env.openReceived(text);
}

} // namespace velorin
