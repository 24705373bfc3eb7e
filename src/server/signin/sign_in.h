#pragma once

#include "server/errors/ms_exception_type.h"
#include "server/signin/sign_in_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>

#include <optional>

namespace velorin {

// What the page hands to one sign-in attempt.
struct SignInArgs {
    QString addressOrId;  // the Audio Station field: an address or a QuickConnect id
    QString address;      // the address field of the other kinds
    QString username;
    QString password;
    std::optional<QString> otpCode;
    bool retry = false;                    // a retry with a one-time code reuses the model's client
    bool again = false;                    // the same attempt again, on the model's server and client
    std::optional<QString> chosenAddress;  // one of the candidate addresses, picked by the user
};

// One sign-in attempt. The outcome is the model's state and message; nothing is raised.
// A server enters the configuration only when the attempt succeeds.
QCoro::Task<> signIn(SignInModel& model, SignInArgs args = {});

// Registers the signed-in server as current and sets the settings that depend on its kind.
void onLoginSuccess(SignInModel& model);

// After a server was added and made current: the transform settings by the added server's kind,
// the home suggestions of a direct-mode server, the incremental sync by the current kind; then the
// next connection check and library sync start afresh.
void adjustSettingsForNewServer(MusicServiceManager& manager, MusicServerType addedKind);

// The address picker's confirm: signs in with the picked candidate and the kept user name and password.
QCoro::Task<> loginWithHost(SignInModel& model, int pickedIndex);

// The one-time-code dialog (state otp).
class OneTimeCodeDialog : public QObject {
    Q_OBJECT
public:
    explicit OneTimeCodeDialog(SignInModel& model, QObject* parent = nullptr) : QObject(parent), m_model(&model) {}
    SignInModel* model() const { return m_model; }
    QString code;
    bool busy = false;

signals:
    void changed();

private:
    QPointer<SignInModel> m_model;
};

// Signs in again with the typed code, unless the dialog is already busy.
QCoro::Task<> retryWithCode(OneTimeCodeDialog& dialog);

// The Plex server picker (state selectPlexServer).
class PlexServerPicker : public QObject {
    Q_OBJECT
public:
    explicit PlexServerPicker(SignInModel& model, QObject* parent = nullptr) : QObject(parent), m_model(&model) {}
    SignInModel* model() const { return m_model; }
    bool busy = false;
    bool error = false;
    // Tapping a resource: it becomes the server's chosen one and the error mark goes.
    void selectResource(const QString& name);

signals:
    void changed();

private:
    QPointer<SignInModel> m_model;
};

// "Continue": connects to the chosen Plex server; success registers it, failure marks the picker.
QCoro::Task<> retryConnection(PlexServerPicker& picker);

// "Trust": the certificate of the question is pinned for its address on the attempt's server
// (stored with it once the sign-in succeeds), and the same attempt runs again.
QCoro::Task<> trustCertificate(SignInModel& model);

// The text sign-in shows for a kind of server error; for an answer that was no reply at all, the
// error's own words of what came (its status and content type) when `error` carries them.
QString signInErrorText(MSExceptionType type, std::exception_ptr error = nullptr);

} // namespace velorin
