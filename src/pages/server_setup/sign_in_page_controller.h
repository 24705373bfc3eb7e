#pragma once

#include "pages/server_setup/sign_in_form_rules.h"
#include "server/signin/sign_in.h"
#include "server/signin/sign_in_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velorin {

class ServerSetupModel;

// The sign-in page over the main window: the kind list, the form, the result panel and its
// three dialogs (address choice, one-time code, Plex server). The attempt itself is the server
// layer's sign-in; this decides what the page shows and what each control does.
class SignInPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The app-wide ServerSetupModel (visible and cancellable).
    Q_PROPERTY(QObject* setup READ setupObject WRITE setSetupObject NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)

    Q_PROPERTY(bool cancellable READ cancellable NOTIFY changed)
    Q_PROPERTY(int serverType READ serverTypeIndex NOTIFY changed)
    Q_PROPERTY(QString kindName READ kindName NOTIFY changed)
    // The chosen kind's mark; empty before a kind is chosen.
    Q_PROPERTY(QUrl kindLogo READ kindLogo NOTIFY changed)
    Q_PROPERTY(QUrl plexLogo READ plexLogo CONSTANT)
    Q_PROPERTY(int page READ page NOTIFY changed)
    Q_PROPERTY(bool showHostField READ showHostField NOTIFY changed)
    Q_PROPERTY(bool showAddressField READ showAddressField NOTIFY changed)
    Q_PROPERTY(bool directMode READ directMode WRITE setDirectMode NOTIFY changed)
    Q_PROPERTY(QString loginButtonText READ loginButtonText NOTIFY changed)
    Q_PROPERTY(QString hostError READ hostError NOTIFY changed)
    Q_PROPERTY(QString addressError READ addressError NOTIFY changed)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)

    // "idle", "loading", "success", "fail", "selectHost", "selectPlexServer", "otp" or
    // "untrustedCertificate".
    Q_PROPERTY(QString loginState READ loginState NOTIFY changed)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QString resultMark READ resultMark NOTIFY changed)
    Q_PROPERTY(QString resultButton READ resultButton NOTIFY changed)

    Q_PROPERTY(QStringList candidateUrls READ candidateUrls NOTIFY changed)
    Q_PROPERTY(int chosenUrlIndex READ chosenUrlIndex NOTIFY changed)

    Q_PROPERTY(QString otpCode READ otpCode NOTIFY changed)
    Q_PROPERTY(bool otpBusy READ otpBusy NOTIFY changed)
    Q_PROPERTY(bool otpCanContinue READ otpCanContinue NOTIFY changed)

    // The certificate question (state untrustedCertificate): its lines, each a {label, value}.
    Q_PROPERTY(QString certificateText READ certificateText NOTIFY changed)
    Q_PROPERTY(QVariantList certificateLines READ certificateLines NOTIFY changed)

    Q_PROPERTY(QVariantList plexResources READ plexResources NOTIFY changed)
    Q_PROPERTY(QString selectedPlexResource READ selectedPlexResource NOTIFY changed)
    Q_PROPERTY(bool plexBusy READ plexBusy NOTIFY changed)
    Q_PROPERTY(bool plexFailed READ plexFailed NOTIFY changed)

public:
    explicit SignInPageController(QObject* parent = nullptr);
    ~SignInPageController() override;

    QObject* setupObject() const;
    void setSetupObject(QObject* setup);
    SignInModel& model() { return *m_model; }

    QVariantMap texts() const { return m_texts; }
    QVariantList kinds() const;
    bool cancellable() const;
    int serverTypeIndex() const;
    QString kindName() const;
    QUrl kindLogo() const;
    static QUrl plexLogo();
    int page() const { return m_model->serverType ? 1 : 0; }
    bool showHostField() const { return showsHostField(m_model->serverType); }
    bool showAddressField() const { return showsAddressField(m_model->serverType); }
    bool directMode() const { return m_model->directMode; }
    void setDirectMode(bool on);
    QString loginButtonText() const;
    QString hostError() const { return m_errors.host; }
    QString addressError() const { return m_errors.address; }
    QString usernameError() const { return m_errors.username; }
    QString passwordError() const { return m_errors.password; }

    QString loginState() const;
    QString resultTitle() const;
    QString resultText() const;
    // The icon-font glyph under the result: a check for success, an error mark for a failure.
    QString resultMark() const;
    QString resultButton() const;

    QStringList candidateUrls() const { return m_model->candidateUrls; }
    int chosenUrlIndex() const { return m_chosenUrl; }

    QString otpCode() const;
    bool otpBusy() const { return m_otp && m_otp->busy; }
    bool otpCanContinue() const;

    QString certificateText() const;
    QVariantList certificateLines() const;

    QVariantList plexResources() const;
    QString selectedPlexResource() const;
    bool plexBusy() const { return m_plex && m_plex->busy; }
    bool plexFailed() const { return m_plex && m_plex->error; }

    // The kind list: a kind (its index in MusicServerType) slides the form in; -1 goes back.
    Q_INVOKABLE void selectServerType(int kind);
    // Login: checks the fields (the messages show under them) and starts the attempt.
    Q_INVOKABLE bool login(const QString& host, const QString& address, const QString& username,
                           const QString& password);
    // The button of the success and failure panels.
    Q_INVOKABLE void confirmResult();
    // Back of the three dialogs.
    Q_INVOKABLE void back();
    Q_INVOKABLE void chooseUrl(int index);
    Q_INVOKABLE void loginWithChosenUrl();
    // The code field keeps digits only.
    Q_INVOKABLE void setOtpCode(const QString& code);
    Q_INVOKABLE void continueWithCode();
    Q_INVOKABLE void choosePlexResource(const QString& name);
    Q_INVOKABLE void continueWithPlexServer();
    // "Trust and Login" of the certificate question.
    Q_INVOKABLE void trustCertificate();
    // "Cancel" of the header: back to the main window, nothing changed.
    Q_INVOKABLE void cancel();
    // "Add by QR Code": the receiver page, then the page goes away so it is seen.
    Q_INVOKABLE void openQrCodeServices();
    // A key-down inside the form: 0 pass on, 1 back to the kinds, 2 focus up, 3 focus down.
    Q_INVOKABLE int formKey(int key, bool textFieldFocused);
    // A key that reached the page: the keyboard's ways back (pageBackAction); answers whether
    // the page took it.
    Q_INVOKABLE bool pageKey(int key, int modifiers, bool textFieldFocused);
    // When a signed-in server becomes current: the old server's queue is dropped and playback paused.
    void resetPlaybackForServerChange();

    // The ms between the two ServerChangedEvents when a server existed before.
    static constexpr int kServerSwitchPauseMs = 200;

signals:
    void changed();
    // The state went back to idle: the form takes the focus again.
    void backToIdle();

private:
    void takeAdoption();
    void onModelChanged();
    ServerSetupModel* setup() const;
    void startAttempt(QCoro::Task<> attempt);

    std::unique_ptr<SignInModel> m_model;
    QPointer<QObject> m_setup;
    QVariantMap m_texts;
    SignInFieldErrors m_errors;
    int m_chosenUrl = 0;
    // Each dialog's own state lives while its login state lasts.
    std::unique_ptr<OneTimeCodeDialog> m_otp;
    std::unique_ptr<PlexServerPicker> m_plex;
    LoginState m_lastState = LoginState::idle;
};

} // namespace velorin
