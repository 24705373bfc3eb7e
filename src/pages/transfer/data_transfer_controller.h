#pragma once

#include "server/config/server_config.h"
#include "settings/custom_api_settings.h"
#include "transfer/transfer_payload.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velorin {

class TransferSender;

struct DataTransferEnvironment {
    std::function<QList<std::shared_ptr<ServerConfig>>()> servers;
    std::function<CustomApiSettings()> customApi;
    // The two restore steps of "Save", with only what was switched on.
    std::function<void(const QList<std::shared_ptr<ServerConfig>>&)> restoreServers;
    std::function<void(const CustomApiSettings&)> restoreCustomApi;
    std::function<bool()> hasCurrentServer;
    // Tells the program the servers changed (off, then on), and hides the sign-in page over the window.
    std::function<QCoro::Task<>()> announceServers;
    std::function<void()> hideServerSetup;
    std::function<void()> closePage;

    static DataTransferEnvironment programDefaults();
};

// Both ends of a transfer on one page: the sender chooses what to send and sends it; the
// receiver sees what arrived and saves what it switches on.
class DataTransferController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSender READ isSender WRITE setIsSender NOTIFY changed)
    Q_PROPERTY(QString targetUrl READ targetUrl WRITE setTargetUrl NOTIFY changed)
    Q_PROPERTY(QString targetName READ targetName WRITE setTargetName NOTIFY changed)
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showCustomApi READ showCustomApi NOTIFY changed)
    Q_PROPERTY(bool includeCustomApi READ includeCustomApi WRITE setIncludeCustomApi NOTIFY changed)
    Q_PROPERTY(QVariantList serverRows READ serverRows NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    Q_PROPERTY(QString ownDeviceText READ ownDeviceText NOTIFY changed)
    Q_PROPERTY(QString verificationText READ verificationText NOTIFY changed)
    Q_PROPERTY(QString verificationDigits READ verificationDigits NOTIFY changed)
    Q_PROPERTY(bool confirmShown READ confirmShown NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString customApiText READ customApiText CONSTANT)
    Q_PROPERTY(QString libraryListText READ libraryListText CONSTANT)
public:
    explicit DataTransferController(QObject* parent = nullptr);
    explicit DataTransferController(DataTransferEnvironment env, QObject* parent = nullptr);
    ~DataTransferController() override;

    bool isSender() const { return m_isSender; }
    void setIsSender(bool on);
    QString targetUrl() const { return m_targetUrl; }
    void setTargetUrl(const QString& url);
    QString targetName() const { return m_targetName; }
    void setTargetName(const QString& name);
    QString data() const { return m_data; }
    void setData(const QString& text);

    QString title() const;
    bool showCustomApi() const;
    bool includeCustomApi() const { return m_includeCustomApi; }
    void setIncludeCustomApi(bool on);
    QVariantList serverRows() const;
    QString actionText() const;
    bool actionEnabled() const;
    // While sending: how the receiving device lists this one (its name and the address it asks
    // from), so that the person there can tell it among others that wait.
    QString ownDeviceText() const;
    // While sending, once the receiver revealed its key: the hint and the six digits, and
    // whether the sending user is still to say that the other screen shows the same.
    QString verificationText() const;
    QString verificationDigits() const;
    bool confirmShown() const;
    static QString confirmText();
    static QString cancelText();
    static QString customApiText();
    static QString libraryListText();

    // The listed servers: every configured one (sender) or every received one (receiver).
    QList<std::shared_ptr<ServerConfig>> transferServers() const;
    QByteArray buildTransferPayload() const;
    TransferSender& sender() { return *m_sender; }

    Q_INVOKABLE void setServerSelected(const QString& id, bool on);
    Q_INVOKABLE void act();
    // The sending user's answer to the digits: the same on both screens (the payload goes once
    // the receiver has accepted), or not (nothing is sent).
    Q_INVOKABLE void confirmDigits();
    Q_INVOKABLE void cancelDigits();

    QCoro::Task<> sendTransferData();
    QCoro::Task<> applyReceivedData();

signals:
    void changed();

private:
    QCoro::Task<> postPayload();
    void endSending();

    DataTransferEnvironment m_env;
    std::unique_ptr<TransferSender> m_sender;
    bool m_isSender = false;
    QString m_targetUrl;
    QString m_targetName;
    QString m_data = QStringLiteral("{}");
    ReceivedTransfer m_received;
    bool m_includeCustomApi = false;
    QSet<QString> m_selected;
    bool m_sending = false;          // from Send until the pairing ends
    QString m_ownAddress;            // this device's address towards the receiver, while sending
    bool m_receiverAccepted = false; // the receiving user accepted; the payload waits for ours
    bool m_posting = false;
};

} // namespace velorin
