/*
 * Runs a sign-in from the typed fields to a configured server, with SignInModel holding the state
 * between steps. signIn builds a server and client, awaits the login and hands the outcome to
 * failWith or onLoginSuccess. Several failure states are pauses rather than ends: loginWithHost,
 * retryWithCode and trustCertificate call signIn again with what the person supplied, while
 * retryConnection pings the chosen Plex server and finishes by itself. The model, dialog and
 * picker may vanish during a wait, so each is held by a QPointer and checked again afterwards.
 */
#include "server/signin/sign_in.h"

#include "base/logging.h"
#include "base/network_state.h"
#include "base/secret_mask.h"
#include "model/app_localizations.h"
#include "server/config/music_service_config.h"
#include "server/config/server_config_list.h"
#include "server/data/data_support.h"
#include "server/errors/server_request_error.h"
#include "server/http/certificate_trust.h"
#include "server/music_service_manager.h"
#include "server/signin/candidate_login_urls.h"
#include "server/sync/library_sync_service.h"
#include "settings/global_settings.h"

#include <QPointer>

#include <utility>

namespace velorin {

namespace {

// A library's id is taken up only while no configured server holds it.
bool serverIsConfigured(MusicServiceManager& manager, const QString& id)
{
    const MusicServiceConfig* configuration = manager.configuration();
    return configuration && configuration->server(id);
}

// The address field matters for the kinds that need one, and for an Audio Station address;
// Plex and an Audio Station QuickConnect id start without a host.
bool looksAtAddress(MusicServerType kind, const QString& addressOrId)
{
    switch (kind) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        return true;
    default:
        // A dot or colon marks an address. A plain name such as "mynas" has neither, so for Audio
        // Station it is used as a QuickConnect id and no host is set.
        return addressOrId.contains(QLatin1Char('.')) || addressOrId.contains(QLatin1Char(':'));
    }
}

// Only a QuickConnect id may reach the relay, never a typed address.
bool isQuickConnectId(const QString& text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char(':'));
}

// The certificate a failed TLS check presented, when that is why `login` failed.
std::optional<CertificateQuestion> untrustedCertificateOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        const QUrl url = e.request().fullUrl();
        // Looked up by URL among the refused certificates, so one may be found there although this
        // error has another cause; the error kind is therefore checked too.
        const QSslCertificate certificate = certificateTrust().refusedAt(url);
        if (e.kind() != HttpErrorKind::badCertificate || certificate.isNull())
            return std::nullopt;
        const auto first = [](const QStringList& values) { return values.isEmpty() ? QString() : values.first(); };
        CertificateQuestion question;
        question.url = url;
        question.sha256 = certificateSha256(certificate);
        // A certificate field may hold several values or none; the first is shown, and the
        // organization stands in when there is no common name.
        question.subject = first(certificate.subjectInfo(QSslCertificate::CommonName));
        if (question.subject.isEmpty())
            question.subject = first(certificate.subjectInfo(QSslCertificate::Organization));
        question.issuer = first(certificate.issuerInfo(QSslCertificate::CommonName));
        question.expires = certificate.expiryDate();
        return question;
    } catch (...) {
        return std::nullopt;
    }
}

// The message a server's refusal came with; none when it came with none.
std::optional<QString> refusalText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        // A blank message counts as none, which leaves the wording to the page.
        if (!e.message().trimmed().isEmpty())
            return maskSecrets(e.message().trimmed());
    } catch (...) {
    }
    return std::nullopt;
}

// What a failed request tells the person: a server that could not be reached is named by the
// address tried (without its path and query, which may carry credentials), with what the
// network said below.
QString requestFailureText(const HttpError& e)
{
    const QString reason = maskSecrets(e.message());
    // Only these two kinds mean the server was not reached; for others the address would mislead,
    // so the reason stands alone.
    if (e.kind() != HttpErrorKind::connectionError && e.kind() != HttpErrorKind::connectTimeout)
        return reason;
    const QString address = e.request()
                                .url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                .toString();
    // the address on a line of its own: a wrapped one would break at its "//"
    return appLocalizations().pick(QStringLiteral("Could not reach the server at"), QStringLiteral("无法连接到此地址的服务器："))
        + QLatin1Char('\n') + address + QLatin1Char('\n') + reason;
}

// The failure state for what `login` raised.
void failWith(SignInModel& model, std::exception_ptr error, bool retry)
{
    logError(QStringLiteral("登录失败：") + maskSecrets(describeError(error)));
    // A certificate of the server's own making: the user may trust it, and only then is anything sent.
    if (auto question = untrustedCertificateOf(error); question && question->url.scheme() == QLatin1String("https")) {
        // The question is stored before the state changes, so it is already in place for whoever
        // reacts to the failure.
        model.certificateQuestion = std::move(question);
        model.setLoginState(LoginState::fail);
        return;
    }
    // Comes after the certificate check, because that failure needs a question to the user and not
    // an error text.
    if (const auto info = msErrorInfoOf(error)) {
        switch (info->type) {
        case MSExceptionType::invalidUsernameOrPassword:
            // What the server said ("Wrong username or password"), else the page's own text.
            model.setLoginState(LoginState::fail, refusalText(error));
            return;
        case MSExceptionType::pleaseSelectPlexServer:
            model.setLoginState(LoginState::selectPlexServer);
            return;
        case MSExceptionType::twoFactorRequired:
            // The first demand for a code opens the code entry. If the demand comes back after a
            // code was sent, it falls through to a failure with text, so the person sees that the
            // code did not work.
            if (!retry) {
                model.setLoginState(LoginState::otp);
                return;
            }
            break;
        default:
            break;
        }
        model.setLoginState(LoginState::fail, signInErrorText(info->type, error));
        return;
    }
    // Errors without a known type: a failed request can still be described, anything else fails
    // without a text.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& e) {
        model.setLoginState(LoginState::fail, requestFailureText(e));
    } catch (...) {
        model.setLoginState(LoginState::fail);
    }
}

} // namespace

QString signInErrorText(MSExceptionType type, std::exception_ptr error)
{
    const QString text = msExceptionMessage(type);
    // An answer that was no reply of the kind says what came instead (status, content type).
    if (type == MSExceptionType::responseParseError && error) {
        try {
            // An exception_ptr cannot be inspected directly; rethrowing it is the way to reach the
            // HttpError inside.
            std::rethrow_exception(error);
        } catch (const HttpError& e) {
            // The message is used only when it extends the standard text, so the person reads the
            // same sentence with details added.
            if (e.message().startsWith(text))
                return maskSecrets(e.message());
        } catch (...) {
        }
    }
    return text;
}

// Takes one of three ways to a client: "again" reuses the last attempt unchanged, "retry" keeps
// the client and sets a one-time code, and otherwise a new server is built. When "again" or
// "retry" finds no client to reuse, it drops to the next way. More than one possible address ends
// the run in selectHost before any request is made.
QCoro::Task<> signIn(SignInModel& modelRef, SignInArgs args)
{
    QPointer<SignInModel> model(&modelRef);
    if (!model->serverType)
        co_return;
    const MusicServerType kind = *model->serverType;
    // A question from an earlier attempt must not be answered for this one.
    model->certificateQuestion.reset();
    model->setLoginState(LoginState::loading);

    if (args.again && model->client && model->server) {
        // the attempt as it stood: same server, address and credentials
    } else if (args.retry && model->client) {
        // The client is kept, so only the code differs from the attempt that asked for it.
        if (const auto credentials = currentCredentials(model->client->server()))
            credentials->otpCode = args.otpCode;
    } else {
        // Stays empty for a QuickConnect id, which is passed in the credentials instead.
        QList<HostInfo> hosts;
        if (args.chosenAddress) {
            hosts << HostInfo{normalizeBaseUrl(*args.chosenAddress), true};
        } else if (looksAtAddress(kind, args.addressOrId)) {
            // Audio Station has one field for address or id; the other kinds have an address field
            // of their own.
            const QString typed = kind == MusicServerType::audioStation ? args.addressOrId : args.address;
            const QList<QUrl> candidates = candidateLoginUrls(typed, kind);
            // Refilled on each expansion, since loginWithHost picks from this list by index.
            model->candidateUrls.clear();
            for (const QUrl& url : candidates)
                model->candidateUrls << url.toString();
            if (candidates.size() > 1) {
                // Kept in the model because this run ends here; loginWithHost reads them back once
                // an address is picked.
                model->username = args.username;
                model->password = args.password;
                model->setLoginState(LoginState::selectHost);
                co_return;
            }
            if (candidates.isEmpty()) {
                logWarning(QStringLiteral("未找到可用的访问地址"));
                model->setLoginState(LoginState::fail);
                co_return;
            }
            hosts << HostInfo{normalizeBaseUrl(candidates.first().toString()), true};
        }

        auto credentials = std::make_shared<ServerCredentials>();
        credentials->username = args.username;
        credentials->password = args.password;
        credentials->legacyAuth = false;
        // An address picked from the list rules out the relay, as does anything that looks like an
        // address.
        if (kind == MusicServerType::audioStation && !args.chosenAddress && isQuickConnectId(args.addressOrId))
            credentials->qcId = args.addressOrId;

        ServerConfig::Options options;
        options.directMode = model->directMode;
        options.username = args.username;
        // The adopted id is taken only for the same kind of server and while it is free; otherwise
        // two configured servers could share one id.
        if (model->adoptedServerId && model->adoptedKind == kind && !serverIsConfigured(model->manager(), *model->adoptedServerId))
            options.id = *model->adoptedServerId;
        model->server = ServerConfig::create(kind, hosts, {credentials}, options);
        model->client = createLoginService(model->manager(), *model->server);
    }

    // Both stay alive for the whole request, whatever the page does meanwhile.
    const std::shared_ptr<ServerConfig> server = model->server;
    const std::shared_ptr<MusicService> client = model->client;
    bool signedIn = false;
    std::exception_ptr error;
    try {
        // Login reports failure in two ways: an exception, which failWith sorts by cause, or
        // false, which gives a plain failure.
        signedIn = co_await client->login();
    } catch (...) {
        error = std::current_exception();
    }
    // With the model gone the result is dropped: no server is added and no setting changes.
    if (!model)
        co_return;
    if (error)
        failWith(*model, error, args.retry);
    else if (signedIn)
        onLoginSuccess(*model);
    else
        model->setLoginState(LoginState::fail);
}

QCoro::Task<> trustCertificate(SignInModel& model)
{
    if (!model.certificateQuestion || !model.server || !model.client)
        co_return;
    // Taking the question out of the model means a second call finds none and returns at the check
    // above.
    const CertificateQuestion question = *std::exchange(model.certificateQuestion, std::nullopt);
    // The pin ties the fingerprint to the origin that presented it.
    const CertificatePin pin{certificateOrigin(question.url), question.sha256};
    // held for the attempt's server; stored with it once the sign-in succeeds and it is saved
    certificateTrust().addPin(model.server->id(), pin);
    logInfo(QStringLiteral("已信任服务器证书: ") + pin.origin + QLatin1Char(' ') + pin.sha256);
    SignInArgs args;
    // Reuses the server object, and so the id the pin was just added under; a rebuilt server could
    // have another.
    args.again = true;
    co_await signIn(model, std::move(args));
}

// Run after the server has been added, because all but the transcoding part depends on the
// manager's current server and not on the added kind.
void adjustSettingsForNewServer(MusicServiceManager& manager, MusicServerType addedKind)
{
    GlobalSettings& settings = GlobalSettings::instance();
    switch (addedKind) {
    case MusicServerType::subsonic:
    case MusicServerType::navidrome:
    case MusicServerType::jellyfin:
    case MusicServerType::emby:
        settings.transform.transcodeFormats = AudioFormat::mp3;
        break;
    case MusicServerType::audioStation:
    case MusicServerType::plex:
        // Resets every transform setting to its default, whereas the kinds above change the
        // transcoding format alone.
        settings.transform = TransformSettings{};
        break;
    }
    settings.saveTransformSettings();

    const auto current = manager.currentMusicServer();
    const std::optional<MusicServerType> currentKind =
        current ? std::optional(current->server().serverType) : std::nullopt;
    if (current && current->server().directMode) {
        if (currentKind == MusicServerType::subsonic) {
            settings.personalization.homeSuggestionType = HomeSuggestionType::album;
            settings.savePersonalization();
        } else if (currentKind == MusicServerType::emby) {
            settings.personalization.homeSuggestionType = HomeSuggestionType::song;
            settings.savePersonalization();
        }
    }
    // Off for Subsonic and Audio Station. Without a current server the kind is empty and equals
    // neither, so it is switched on.
    settings.dataFetch.incrementalSync =
        !(currentKind == MusicServerType::subsonic || currentKind == MusicServerType::audioStation);
    settings.saveDataFetchSettings();

    // The last connection time and sync id from before are dropped, so neither carries over to the
    // new server.
    NetworkState::instance().lastConnectionTime.reset();
    librarySyncService().syncId.reset();
}

// The common end of signIn and retryConnection. It needs a configuration to add to, and without
// one even an accepted login ends as a failure.
void onLoginSuccess(SignInModel& model)
{
    logDebug(QStringLiteral("登录成功，正在初始化音乐库"));
    MusicServiceManager& manager = model.manager();
    MusicServiceConfig* configuration = manager.configuration();
    if (!configuration || !model.server) {
        logError(QStringLiteral("登录成功，但没有可用的服务器配置"));
        model.setLoginState(LoginState::fail);
        return;
    }
    const std::shared_ptr<ServerConfig> server = model.server;
    // Must come before the settings are adjusted, since they look at the current server.
    addServer(*configuration, server, true);

    adjustSettingsForNewServer(manager, server->serverType);
    logDebug(QStringLiteral("初始化完成"));
    model.setLoginState(LoginState::success);
}

QCoro::Task<> loginWithHost(SignInModel& model, int pickedIndex)
{
    // An index outside the list, or a list not yet filled, does nothing.
    if (model.candidateUrls.isEmpty() || pickedIndex < 0 || pickedIndex >= model.candidateUrls.size())
        co_return;
    SignInArgs args;
    // A chosen address skips the expansion into candidates, so the person is not asked to pick
    // again.
    args.chosenAddress = model.candidateUrls.at(pickedIndex);
    args.username = model.username.value_or(QString());
    args.password = model.password.value_or(QString());
    co_await signIn(model, std::move(args));
}

QCoro::Task<> retryWithCode(OneTimeCodeDialog& dialogRef)
{
    QPointer<OneTimeCodeDialog> dialog(&dialogRef);
    // The busy flag keeps a second press from sending the code twice.
    if (dialog->busy || !dialog->model())
        co_return;
    dialog->busy = true;
    emit dialog->changed();
    SignInArgs args;
    args.retry = true;
    args.otpCode = dialog->code;
    co_await signIn(*dialog->model(), std::move(args));
    // The dialog may have been closed during the sign-in.
    if (dialog) {
        dialog->busy = false;
        emit dialog->changed();
    }
}

void PlexServerPicker::selectResource(const QString& name)
{
    // The choice is kept on the server being signed in; clearing the error removes the mark of an
    // earlier failed connection.
    if (m_model && m_model->server)
        m_model->server->selectedPlexResourceName = name;
    error = false;
    emit changed();
}

QCoro::Task<> retryConnection(PlexServerPicker& pickerRef)
{
    QPointer<PlexServerPicker> picker(&pickerRef);
    picker->busy = true;
    emit picker->changed();
    QPointer<SignInModel> model = picker->model();
    // An own reference keeps the client alive through the ping, even if the page drops the model.
    const std::shared_ptr<MusicService> client = model ? model->client : nullptr;
    bool connected = false;
    if (client) {
        try {
            // An exception and a plain false end alike, with the picker's error flag set.
            connected = co_await client->pingHost();
        } catch (...) {
            logError(QStringLiteral("连接 Plex 服务器失败：") + maskSecrets(describeError(std::current_exception())));
        }
    }
    // Model and picker are checked separately, as either may have gone during the wait. The picker
    // is checked after the success step, which may itself lead to its closing.
    if (connected && model)
        onLoginSuccess(*model);
    if (picker) {
        if (!connected)
            picker->error = true;
        picker->busy = false;
        emit picker->changed();
    }
}

} // namespace velorin
