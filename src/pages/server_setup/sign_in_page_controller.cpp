/*
 * Stands between the sign-in page and a SignInModel. Calls from QML check their input and start
 * attempts as spawned tasks on the model; the model's changed signal comes back through
 * onModelChanged, which makes or drops the helpers for the code and Plex steps before the page is
 * told to read its properties again. The setup object, which may be absent, says whether the page
 * can be cancelled and whether a kind is to be adopted. After a success, confirmResult resets
 * playback before it announces the new server and hides the setup.
 */
#include "pages/server_setup/sign_in_page_controller.h"

#include "components/icons/app_icons.h"

#include "app/pictures/app_pictures.h"
#include "app/models/server_setup_model.h"
#include "app/router/app_router.h"
#include "pages/navigation/page_router.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/logging.h"
#include "base/task.h"
#include "model/app_localizations.h"
#include "model/enum_meta.h"
#include "player/player_service.h"
#include "player/queue/play_queue_controller.h"
#include "server/music_service.h"
#include "server/sync/library_sync.h"

#include <QCoreApplication>
#include <QTimer>

namespace velorin {
namespace {

// The constructor takes this map into m_texts, so these texts are picked at that moment, while
// texts such as resultTitle are picked at each call.
QVariantMap pageTexts()
{
    const AppLocalizations& t = appLocalizations();
    auto p = [&t](const char* en, const char* zh) { return t.pick(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {
        {QStringLiteral("appName"), QStringLiteral("Velorin")},
        {QStringLiteral("musicService"), p("Music Service", "音乐服务")},
        {QStringLiteral("cancel"), p("Cancel", "取消")},
        {QStringLiteral("connectTo"), p("Connect to", "连接至")},
        {QStringLiteral("or"), p("Or", "或")},
        {QStringLiteral("addByQrCode"), p("Add by QR Code", "扫描二维码添加")},
        {QStringLiteral("loginTitle"), p("Login", "登录")},
        {QStringLiteral("hostAddress"), p("Host Address", "主机地址")},
        {QStringLiteral("hostHint"), QStringLiteral("http://")},
        {QStringLiteral("addressOrId"), p("Address or QuickConnect ID", "地址或 QuickConnect ID")},
        {QStringLiteral("username"), p("Username", "用户名")},
        {QStringLiteral("password"), p("Password", "密码")},
        {QStringLiteral("directMode"), p("Direct Mode", "直连模式")},
        {QStringLiteral("directModeInfo"),
         p("Direct mode will bypass the data synchronization process between the application and the server, directly "
           "using data from the server. This can be useful when the music library is large, but some functions may be "
           "limited.",
           "直连模式会省略掉应用与服务器之间数据同步的步骤，直接使用来自服务器的数据，这在曲库较大时比较有用，但部分功能可能受限。")},
        {QStringLiteral("reselect"), p("Reselect", "重新选择")},
        {QStringLiteral("back"), p("Back", "返回")},
        {QStringLiteral("continue"), p("Continue", "继续")},
        {QStringLiteral("login"), p("Login", "登录")},
        {QStringLiteral("selectLoginUrl"), p("Select Login URL", "请选择登录地址")},
        {QStringLiteral("enterCode"), p("Enter Verification Code", "输入验证码")},
        {QStringLiteral("codeHint"), p("6-digit verification code", "6 位数字验证码")},
        {QStringLiteral("codeNote"),
         p("The device will be remembered after successful login", "登录成功后将自动记住此设备")},
        {QStringLiteral("plexTitle"), p("Please select a media library", "请选择一个资料库")},
        {QStringLiteral("certificateTitle"), p("Untrusted Certificate", "证书不受信任")},
        {QStringLiteral("trustAndLogin"), p("Trust and Login", "信任并登录")},
    };
}

// The least length otpCanContinue asks for. setOtpCode does not cut a longer code.
constexpr int kCodeLength = 6;

} // namespace

SignInPageController::SignInPageController(QObject* parent)
    : QObject(parent), m_model(std::make_unique<SignInModel>()), m_texts(pageTexts())
{
    // A bare this is enough here, because the model belongs to this controller.
    m_model->onBackToIdle = [this] { emit backToIdle(); };
    connect(m_model.get(), &SignInModel::changed, this, &SignInPageController::onModelChanged);
}

SignInPageController::~SignInPageController() = default;

QObject* SignInPageController::setupObject() const { return m_setup; }

void SignInPageController::setSetupObject(QObject* setup)
{
    if (m_setup == setup)
        return;
    // Without this the former setup object would go on triggering takeAdoption and changed.
    if (m_setup)
        disconnect(m_setup, nullptr, this, nullptr);
    m_setup = setup;
    // this-> is needed because the parameter hides the method. An object of another type is kept
    // in m_setup, but setup() gives null for it, and the users of setup() test for that.
    if (auto* model = this->setup()) {
        // the page may stand already when a library left on this computer is chosen
        connect(model, &ServerSetupModel::changed, this, [this] {
            takeAdoption();
            emit changed();
        });
        // Takes an adoption that was set before the page got its setup object; the connection
        // above handles those that come later.
        takeAdoption();
    }
    emit changed();
}

void SignInPageController::takeAdoption()
{
    // opened for a library left on this computer: its kind's form, and its id for the server
    ServerSetupModel* model = setup();
    // A negative index means that there is nothing to adopt; an index outside the enum is ignored
    // as well.
    if (!model || model->adoptedKind() < 0 || !isValidEnumIndex<MusicServerType>(model->adoptedKind()))
        return;
    // Both values are copied into the sign-in model before the setup model lets go of them.
    // Clearing keeps a later changed signal from forcing the form back to this kind after the user
    // has picked another.
    m_model->adoptedServerId = model->adoptedServerId();
    m_model->adoptedKind = enumFromIndex<MusicServerType>(model->adoptedKind());
    model->clearAdoption();
    selectServerType(enumIndex(*m_model->adoptedKind));
}

ServerSetupModel* SignInPageController::setup() const { return qobject_cast<ServerSetupModel*>(m_setup.data()); }

QVariantList SignInPageController::kinds() const
{
    QVariantList out;
    // The "kind" value is the enum's index, which selectServerType takes back when the user picks
    // an entry.
    for (int i = 0; i < enumCount<MusicServerType>(); ++i) {
        const auto kind = enumFromIndex<MusicServerType>(i);
        const QString name = serverKindDisplayName(kind);
        out << QVariantMap{{QStringLiteral("kind"), i},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("logo"), pictureUrl(serverKindLogoFile(kind))}};
    }
    return out;
}

bool SignInPageController::cancellable() const { return setup() && setup()->cancellable(); }

int SignInPageController::serverTypeIndex() const
{
    // -1 stands for no kind, and selectServerType reads it the same way.
    return m_model->serverType ? enumIndex(*m_model->serverType) : -1;
}

QString SignInPageController::kindName() const
{
    return m_model->serverType ? serverKindDisplayName(*m_model->serverType) : m_texts.value("musicService").toString();
}

QUrl SignInPageController::kindLogo() const
{
    return m_model->serverType ? pictureUrl(serverKindLogoFile(*m_model->serverType)) : QUrl();
}

QUrl SignInPageController::plexLogo() { return pictureUrl(serverKindLogoFile(MusicServerType::plex)); }

void SignInPageController::setDirectMode(bool on)
{
    if (m_model->directMode == on)
        return;
    m_model->directMode = on;
    emit changed();
}

QString SignInPageController::loginButtonText() const
{
    return cancellable() ? appLocalizations().pick(QStringLiteral("Add"), QStringLiteral("添加"))
                         : m_texts.value("login").toString();
}

QString SignInPageController::loginState() const
{
    // a failure that asks: the certificate question stands in for the failure panel
    if (m_model->loginState() == LoginState::fail && m_model->certificateQuestion)
        return QStringLiteral("untrustedCertificate");
    return enumName(m_model->loginState());
}

QString SignInPageController::resultTitle() const
{
    const AppLocalizations& t = appLocalizations();
    switch (m_model->loginState()) {
    case LoginState::loading: return t.pick(QStringLiteral("Logging in..."), QStringLiteral("登录中..."));
    case LoginState::success: return t.pick(QStringLiteral("Login Success"), QStringLiteral("登录成功"));
    case LoginState::fail: return t.pick(QStringLiteral("Login Failed"), QStringLiteral("登录失败"));
    default: return {};
    }
}

QString SignInPageController::resultText() const
{
    const AppLocalizations& t = appLocalizations();
    switch (m_model->loginState()) {
    case LoginState::success:
        return t.pick(QStringLiteral("Please enjoy the ocean of music~"), QStringLiteral("请在音乐的海洋中尽情遨游吧～"));
    case LoginState::fail:
        // A message that is missing and one that is empty both fall back to the general advice
        // below.
        if (m_model->message() && !m_model->message()->isEmpty())
            return *m_model->message();
        return t.pick(QStringLiteral("Please check your network or credentials"),
                      QStringLiteral("请检查网络或者账号密码是否正确"));
    default: return {};
    }
}

QString SignInPageController::resultMark() const
{
    switch (m_model->loginState()) {
    case LoginState::success: return AppIcons::checkCircle();
    case LoginState::fail: return AppIcons::errorOutline();
    default: return {};
    }
}

QString SignInPageController::resultButton() const
{
    const AppLocalizations& t = appLocalizations();
    switch (m_model->loginState()) {
    case LoginState::success: return t.pick(QStringLiteral("Enter Home Page"), QStringLiteral("进入首页"));
    case LoginState::fail: return t.pick(QStringLiteral("Relogin"), QStringLiteral("重新登录"));
    default: return {};
    }
}

QString SignInPageController::otpCode() const { return m_otp ? m_otp->code : QString(); }

bool SignInPageController::otpCanContinue() const
{
    // m_otp exists only during the code step, so outside it the answer is no. The busy test keeps
    // a second attempt from starting while one is running.
    return m_otp && !m_otp->busy && m_otp->code.size() >= kCodeLength;
}

QString SignInPageController::certificateText() const
{
    if (!m_model->certificateQuestion)
        return {};
    const QUrl& url = m_model->certificateQuestion->url;
    const QString address = url.host() + (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
    return appLocalizations()
        .pick(QStringLiteral("The server at %1 presented a certificate that no authority this computer trusts has "
                             "signed. If it is your server's own certificate, compare its fingerprint with the one the "
                             "server shows before you trust it. Nothing has been sent to the server yet, your password "
                             "included; once trusted, only this exact certificate is accepted for this server."),
              QStringLiteral("%1 上的服务器出示的证书未经本机信任的机构签发。如果这是你的服务器自己的证书，"
                             "请先将下面的指纹与服务器上显示的指纹核对，再决定是否信任。目前尚未向服务器发送任何内容，"
                             "包括密码；信任之后，此服务器只接受这一张证书。"))
        .arg(address);
}

QVariantList SignInPageController::certificateLines() const
{
    if (!m_model->certificateQuestion)
        return {};
    const CertificateQuestion& q = *m_model->certificateQuestion;
    const AppLocalizations& t = appLocalizations();
    const auto line = [](const QString& label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    QVariantList lines;
    // The fingerprint has its line in any case, since it is what the user is asked to compare; the
    // other lines appear only if the certificate question carries a value for them.
    lines << line(t.pick(QStringLiteral("SHA-256 fingerprint"), QStringLiteral("SHA-256 指纹")), q.sha256);
    if (!q.subject.isEmpty())
        lines << line(t.pick(QStringLiteral("Issued to"), QStringLiteral("颁发给")), q.subject);
    if (!q.issuer.isEmpty())
        lines << line(t.pick(QStringLiteral("Issued by"), QStringLiteral("颁发者")), q.issuer);
    // An invalid date gets no line. A valid one is shown in this computer's time zone.
    if (q.expires.isValid())
        lines << line(t.pick(QStringLiteral("Expires"), QStringLiteral("到期时间")),
                      q.expires.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return lines;
}

QVariantList SignInPageController::plexResources() const
{
    QVariantList out;
    // Before the model has a server, or while that server has no resource list, the answer is an
    // empty list.
    if (!m_model->server || !m_model->server->plexResources)
        return out;
    for (const PlexResource& resource : *m_model->server->plexResources)
        out << QVariantMap{{QStringLiteral("name"), resource.name}, {QStringLiteral("product"), resource.product}};
    return out;
}

QString SignInPageController::selectedPlexResource() const
{
    return m_model->server ? m_model->server->selectedPlexResourceName.value_or(QString()) : QString();
}

void SignInPageController::selectServerType(int kind)
{
    // -1 or an unknown index clears the kind; formKey and pageKey use this to go back to the
    // kinds.
    if (kind >= 0 && isValidEnumIndex<MusicServerType>(kind))
        m_model->serverType = enumFromIndex<MusicServerType>(kind);
    else
        m_model->serverType.reset();
    // The errors were about the fields of the form being left, so they must not show up in the
    // next one.
    m_errors = {};
    // Raising the model's signal, not this object's, takes the path of any other model change:
    // onModelChanged runs and passes it on.
    emit m_model->changed();
}

bool SignInPageController::login(const QString& host, const QString& address, const QString& username,
                                 const QString& password)
{
    logInfo(QStringLiteral("点击登录按钮"));
    // Replaces the errors of the previous try as a whole, so a field that has been put right loses
    // its message when changed is emitted, whether or not the check passes.
    m_errors = checkSignInFields(m_model->serverType, host, address, username, password);
    if (m_errors.any()) {
        logWarning(QStringLiteral("表单验证失败"));
        emit changed();
        return false;
    }
    emit changed();
    SignInArgs args;
    // The names cross over here: the host field fills args.address, and the Audio Station field,
    // named address in this method, fills addressOrId.
    args.address = host;
    args.addressOrId = address;
    args.username = username;
    args.password = password;
    startAttempt(signIn(*m_model, std::move(args)));
    // True means that an attempt was started, not that it succeeded; the outcome shows in the
    // login state.
    return true;
}

// Login, chosen URL, code, Plex server and trusted certificate all start their attempt here.
// Nobody waits for the task; its progress reaches the page through the model's changed signal.
void SignInPageController::startAttempt(QCoro::Task<> attempt)
{
    spawn(std::move(attempt), QStringLiteral("登录"));
}

void SignInPageController::confirmResult()
{
    // From any state but success this just returns to idle, which pageKey relies on to leave a
    // failure.
    if (m_model->loginState() != LoginState::success) {
        m_model->setLoginState(LoginState::idle);
        return;
    }
    // The new server is current from here on: the old one's queue goes.
    resetPlaybackForServerChange();
    // finish can run after the pause, when the setup object may be gone, so it holds a guarded
    // pointer and does not capture this.
    QPointer<ServerSetupModel> setup(this->setup());
    auto finish = [setup] {
        appEventBus().fire(ServerChangedEvent{true});
        if (setup)
            setup->setShowSetup(false);
    };
    // Where there is an earlier server to go back to, the event is fired twice: with false at
    // once, then with true after the pause, when the setup is hidden. On a first sign-in there is
    // no pause and just the second event.
    if (setup && setup->cancellable()) {
        appEventBus().fire(ServerChangedEvent{false});
        // The timer is tied to the application, not to this controller, so the switch is completed
        // even if the page is destroyed during the pause.
        QTimer::singleShot(kServerSwitchPauseMs, QCoreApplication::instance(), finish);
    } else {
        finish();
    }
}

void SignInPageController::back()
{
    // The question is dropped before the state changes, so code that reacts to the change no
    // longer finds it.
    m_model->certificateQuestion.reset();
    m_model->setLoginState(LoginState::idle);
}

void SignInPageController::chooseUrl(int index)
{
    // An index outside the candidates is ignored and the earlier choice stays.
    if (index < 0 || index >= m_model->candidateUrls.size())
        return;
    m_chosenUrl = index;
    emit changed();
}

void SignInPageController::loginWithChosenUrl()
{
    if (m_model->candidateUrls.isEmpty())
        return;
    // m_chosenUrl is 0 when the choice of URLs opens, so continuing without a choice takes the
    // first candidate.
    startAttempt(loginWithHost(*m_model, m_chosenUrl));
}

void SignInPageController::setOtpCode(const QString& code)
{
    if (!m_otp)
        return;
    QString digits;
    // isDigit also accepts digits of other scripts; the second test keeps plain 0 to 9. "12 34-5"
    // becomes "12345", and a full-width digit is dropped like a space.
    for (const QChar c : code)
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    m_otp->code = digits;
    emit changed();
}

void SignInPageController::continueWithCode()
{
    if (!otpCanContinue())
        return;
    startAttempt(retryWithCode(*m_otp));
}

void SignInPageController::choosePlexResource(const QString& name)
{
    // While the picker is busy with an attempt, its selection must stay as that attempt found it.
    if (!m_plex || m_plex->busy)
        return;
    m_plex->selectResource(name);
}

void SignInPageController::continueWithPlexServer()
{
    if (!m_plex || m_plex->busy)
        return;
    startAttempt(retryConnection(*m_plex));
}

void SignInPageController::trustCertificate()
{
    // Trust can be given only as the answer to a question that is on show; a late or repeated call
    // in another state does nothing.
    if (m_model->loginState() != LoginState::fail || !m_model->certificateQuestion)
        return;
    // The namespace is spelled out because this method hides the free function of the same name.
    startAttempt(velorin::trustCertificate(*m_model));
}

void SignInPageController::cancel()
{
    if (auto* model = setup()) {
        model->setCancellable(false);
        model->setShowSetup(false);
    }
}

void SignInPageController::openQrCodeServices()
{
    pageRouter().pushNamed(QStringLiteral("qrcodeServices"));
    if (auto* model = setup())
        model->setShowSetup(false);
}

int SignInPageController::formKey(int key, bool textFieldFocused)
{
    const FormKeyAction action = formKeyAction(key, textFieldFocused);
    // Going back to the kinds is done here, while moving the focus is left to the caller.
    if (action == FormKeyAction::backToKinds)
        selectServerType(-1);
    // The caller gets the enum's plain number: pass 0, backToKinds 1, focusPrevious 2, focusNext
    // 3. Reordering FormKeyAction changes what it receives.
    return int(action);
}

// Carries out the verdict of pageBackAction. False lets the key travel on; true means it was used
// up, also where consume did nothing with it.
bool SignInPageController::pageKey(int key, int modifiers, bool textFieldFocused)
{
    // Read once, before the actions below change it.
    const LoginState state = m_model->loginState();
    switch (pageBackAction(key, Qt::KeyboardModifiers(modifiers), textFieldFocused, page(), state, cancellable())) {
    case PageBackAction::pass:
        return false;
    case PageBackAction::consume:
        break;
    // A failure leaves through confirmResult, which just sets idle from there. The waiting dialogs
    // leave through back: Escape in the code step sets idle, and onModelChanged then drops m_otp.
    case PageBackAction::leaveResult:
        if (state == LoginState::fail)
            confirmResult();
        else
            back();
        break;
    case PageBackAction::backToKinds:
        selectServerType(-1);
        break;
    case PageBackAction::cancel:
        cancel();
        break;
    }
    return true;
}

void SignInPageController::resetPlaybackForServerChange()
{
    PlayerService& service = PlayerService::instance();
    // The cast gives null for a missing controller as well as for one of another type, and neither
    // has a queue to clear here.
    if (auto* queue = dynamic_cast<PlayQueueController*>(service.queueController()))
        queue->clearQueue();
    // The player is asked for only once the service is ready, and even then there may be none.
    if (service.ready()) {
        if (PlayerBackend* player = service.activePlayer())
            spawn(player->pause(), QStringLiteral("暂停播放"));
    }
    // The stored queue goes too, not just the one in memory, since its songs belong to the old
    // server.
    spawn(clearLastPlaylist(), QStringLiteral("清除播放队列记录"));
}

void SignInPageController::onModelChanged()
{
    const LoginState state = m_model->loginState();
    // The model raises changed for more than state changes. Without this test each such signal
    // during the code step would make a new helper and lose the code typed so far.
    if (state != m_lastState) {
        // Each helper lives as long as its state: leaving the state drops it, entering makes a
        // fresh one. So an old code or Plex choice does not turn up the next time.
        if (m_lastState == LoginState::otp)
            m_otp.reset();
        if (m_lastState == LoginState::selectPlexServer)
            m_plex.reset();
        if (state == LoginState::otp) {
            m_otp = std::make_unique<OneTimeCodeDialog>(*m_model);
            // otpCode and otpCanContinue read from the helper, so its changes must reach QML as
            // changes of this object.
            connect(m_otp.get(), &OneTimeCodeDialog::changed, this, &SignInPageController::changed);
        }
        if (state == LoginState::selectPlexServer) {
            m_plex = std::make_unique<PlexServerPicker>(*m_model);
            connect(m_plex.get(), &PlexServerPicker::changed, this, &SignInPageController::changed);
        }
        // An index from an earlier choice may lie outside the new candidates, so each choice
        // starts at the first.
        if (state == LoginState::selectHost)
            m_chosenUrl = 0;
        m_lastState = state;
    }
    // Emitted last, so that QML finds helpers that fit the new state when it reads the properties
    // again.
    emit changed();
}

} // namespace velorin
