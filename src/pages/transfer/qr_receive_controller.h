#pragma once

#include "transfer/transfer_receiver.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

struct QrReceiveEnvironment {
    std::function<TransferReceiverOptions()> receiverOptions;
    // Replaces the receive page by the data transfer page as receiver, with the payload text.
    std::function<void(const QString& text)> openReceived;

    static QrReceiveEnvironment programDefaults();
};

// The receive page: this instance's address as a QR code, its device name and the consent
// prompt of a sender that polls.
class QrReceiveController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString friendlyName READ friendlyName NOTIFY changed)
    Q_PROPERTY(bool consentShown READ consentShown NOTIFY changed)
    Q_PROPERTY(QString consentCode READ consentCode NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(QString consentText READ consentText NOTIFY changed)
    Q_PROPERTY(QString verificationText READ verificationText NOTIFY changed)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    Q_PROPERTY(QString lineText READ lineText NOTIFY changed)
    Q_PROPERTY(QVariantList waitingDevices READ waitingDevices NOTIFY changed)
    Q_PROPERTY(bool canAskNow READ canAskNow NOTIFY changed)
    Q_PROPERTY(bool canLetTryAgain READ canLetTryAgain NOTIFY changed)
    Q_PROPERTY(QString askNowText READ askNowText CONSTANT)
    Q_PROPERTY(QString letTryAgainText READ letTryAgainText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString deviceNameText READ deviceNameText CONSTANT)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(QString addressHintText READ addressHintText CONSTANT)
    Q_PROPERTY(QString acceptText READ acceptText CONSTANT)
    Q_PROPERTY(QString rejectText READ rejectText CONSTANT)
public:
    explicit QrReceiveController(QObject* parent = nullptr);
    explicit QrReceiveController(QrReceiveEnvironment env, QObject* parent = nullptr);
    ~QrReceiveController() override;

    QString address() const;
    QString friendlyName() const;
    bool consentShown() const;
    // The pairing the prompt is about; Accept and Reject name it, so that they act on the
    // pairing whose digits the user saw and on no other.
    QString consentCode() const;
    // Why there is no QR code: no LAN address, or none that could be listened on.
    QString problemText() const;
    // Who asks: the name the sender gave itself, and the address it asks from.
    QString consentText() const;
    QString verificationText() const;
    // While the user is asked: whether other devices wait for their turn.
    QString waitingText() const;
    // While no one is asked: how many devices wait for their turn; always: how many were turned
    // away (for the program's run: reopening the page does not let them back).
    QString lineText() const;
    // The devices waiting for their turn, in the order they would be asked: { address, text }
    // with the text "name (address)". The user may ask about one of them at once.
    QVariantList waitingDevices() const;
    bool canAskNow() const;
    bool canLetTryAgain() const;
    static QString askNowText();
    static QString letTryAgainText();
    static QString title();
    static QString deviceNameText();
    static QString hintText();
    // Where the address goes on the device that sends.
    static QString addressHintText();
    static QString acceptText();
    static QString rejectText();
    TransferReceiver* receiver() const { return m_receiver.get(); }

    // The page opened: the receiver starts. Closed: it stops.
    Q_INVOKABLE void start();
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void accept(const QString& code);
    Q_INVOKABLE void reject(const QString& code);
    Q_INVOKABLE void copyAddress();
    Q_INVOKABLE void askNow(const QString& address);
    Q_INVOKABLE void letTurnedAwayTryAgain();

    // The receiver's payload: a JSON object's text opens the data transfer page.
    void openReceivedTransfer(const QString& text);

signals:
    void changed();

private:
    QrReceiveEnvironment m_env;
    std::unique_ptr<TransferReceiver> m_receiver;
};

} // namespace velorin
