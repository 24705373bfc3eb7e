#pragma once

#include "model/enums.h"
#include "server/config/server_config.h"
#include "server/music_service.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velorin {

class MusicServiceManager;

// A certificate no authority vouches for, as the server presented it: what the user is asked
// to trust before anything (a password least of all) is sent.
struct CertificateQuestion {
    QUrl url;            // the address that presented it
    QString sha256;      // "AB:CD:…"
    QString subject;     // its common name or organisation
    QString issuer;
    QDateTime expires;
};

// The sign-in page's model: what the user chose and how far the attempt got.
class SignInModel : public QObject {
    Q_OBJECT
public:
    // `manager`: the manager the new server joins; the process's manager when null.
    explicit SignInModel(MusicServiceManager* manager = nullptr, QObject* parent = nullptr);

    MusicServiceManager& manager() const { return *m_manager; }

    std::optional<MusicServerType> serverType;
    bool directMode = false;
    // A library left on this computer that a new server of this kind takes up (its id).
    std::optional<QString> adoptedServerId;
    std::optional<MusicServerType> adoptedKind;
    // The attempt's server and its client; kept across the continuations so a retry reuses them.
    // The model holds the server until the sign-in succeeds and the configuration takes it in.
    std::shared_ptr<ServerConfig> server;
    std::shared_ptr<MusicService> client;
    // The candidate addresses of the typed address, as texts.
    QStringList candidateUrls;
    // Kept while the user picks an address.
    std::optional<QString> username;
    std::optional<QString> password;
    // Set with the failure of an attempt that met a certificate no authority vouches for.
    std::optional<CertificateQuestion> certificateQuestion;
    // Runs when the state goes back to idle from any other state.
    std::function<void()> onBackToIdle;

    LoginState loginState() const { return m_state; }
    const std::optional<QString>& message() const { return m_message; }
    // Stores state and message together and redraws.
    void setLoginState(LoginState state, std::optional<QString> message = std::nullopt);

signals:
    void changed();

private:
    MusicServiceManager* m_manager;
    LoginState m_state = LoginState::idle;
    std::optional<QString> m_message;
};

} // namespace velorin
