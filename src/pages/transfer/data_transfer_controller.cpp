/*
 * Runs both ends of a transfer of servers and custom API settings, with m_isSender deciding which
 * end the page shows. A sender goes from act() to sendTransferData(), which asks for a pairing
 * code and polls until the receiver answers; postPayload() then runs once both the receiver and
 * the sending user have agreed, in whichever order. A receiver is filled by setData(), and act()
 * leads to applyReceivedData(), which restores what was switched on. Both ends share m_selected,
 * the ids of the chosen servers. The program is reached through the callbacks in m_env, and the
 * page reads its state again on each changed().
 */
#include "pages/transfer/data_transfer_controller.h"

#include "app/pictures/app_pictures.h"
#include "app/models/app_models.h"
#include "app/models/server_setup_model.h"
#include "app/shell/shell_context.h"
#include "base/app_events.h"
#include "base/event_bus.h"
#include "base/exception_text.h"
#include "base/logging.h"
#include "base/secret_mask.h"
#include "base/task.h"
#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/library/library_list_controller.h"
#include "pages/navigation/page_router.h"
#include "pages/server_setup/sign_in_form_rules.h"
#include "server/config/music_server_settings.h"
#include "server/config/server_config_list.h"
#include "server/music_service_manager.h"
#include "settings/global_settings.h"
#include "app/router/app_router.h"
#include "transfer/lan_address.h"
#include "transfer/transfer_sender.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace velorin {
namespace {

QString pick(const char* en, const char* zh) { return appLocalizations().pick(QString::fromUtf8(en), QString::fromUtf8(zh)); }

// What a received server is, so that its import is a choice made knowingly: where it points
// and as whom (never the password).
QString receivedServerLine(const ServerConfig& server)
{
    // Only the first host is shown. The empty check must come first, since first() on an empty
    // list is not allowed.
    const QString address = server.hosts.isEmpty() ? QString() : maskUrl(server.hosts.first().url);
    return server.username().isEmpty() ? address : address + QStringLiteral(" · ") + server.username();
}

} // namespace

DataTransferEnvironment DataTransferEnvironment::programDefaults()
{
    DataTransferEnvironment env;
    env.servers = [] {
        const auto config = musicServerConfig();
        return config ? serverConfigList(*config) : QList<std::shared_ptr<ServerConfig>>{};
    };
    env.customApi = [] { return GlobalSettings::instance().customApi; };
    env.restoreServers = [](const QList<std::shared_ptr<ServerConfig>>& servers) {
        restoreReceivedServers(musicServiceManager(), servers);
    };
    env.restoreCustomApi = [](const CustomApiSettings& settings) { velorin::restoreCustomApi(settings); };
    env.hasCurrentServer = [] { return musicServiceManager().currentMusicServer() != nullptr; };
    // Captures nothing, so the coroutine stays valid across its wait: captures would live in the
    // lambda object and not in the coroutine's own frame. The two events are 200 ms apart and the
    // event loop runs between them, so listeners handle the first before the second arrives.
    env.announceServers = []() -> QCoro::Task<> {
        appEventBus().fire(ServerChangedEvent{false});
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(200);
        co_await delay;
        appEventBus().fire(ServerChangedEvent{true});
    };
    env.hideServerSetup = [] { ShellContext::instance().models().serverSetup().setShowSetup(false); };
    // (made as the page is built, on top: a send answered after the user went on closes nothing)
    env.closePage = pageRouter().closerOfTop();
    return env;
}

DataTransferController::DataTransferController(QObject* parent)
    : DataTransferController(DataTransferEnvironment::programDefaults(), parent)
{
}

DataTransferController::DataTransferController(DataTransferEnvironment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_sender(std::make_unique<TransferSender>())
{
    // Countdown, digits and confirmation live in the sender, yet the page reads them through this
    // object. Without this forwarding actionText, actionEnabled and the digits would go stale.
    connect(m_sender.get(), &TransferSender::changed, this, &DataTransferController::changed);
}

// Defined here because the header only declares TransferSender, and unique_ptr needs the complete
// type to delete it.
DataTransferController::~DataTransferController() = default;

void DataTransferController::setIsSender(bool on)
{
    m_isSender = on;
    emit changed();
}

void DataTransferController::setTargetUrl(const QString& url)
{
    m_targetUrl = url;
    emit changed();
}

void DataTransferController::setTargetName(const QString& name)
{
    m_targetName = name;
    emit changed();
}

// Takes a new payload and drops the choices made for the previous one, whose ids may mean nothing
// here. Everything starts switched off, so nothing is restored without a choice. Empty text is
// read as an empty object.
void DataTransferController::setData(const QString& text)
{
    m_data = text.isEmpty() ? QStringLiteral("{}") : text;
    m_received = ReceivedTransfer::read(m_data);
    m_selected.clear();
    m_includeCustomApi = false;
    emit changed();
}

QString DataTransferController::title() const
{
    return m_isSender ? pick("Send Data", "发送数据") : pick("Receive Data", "接收数据");
}

bool DataTransferController::showCustomApi() const { return m_isSender || m_received.customApi.has_value(); }

void DataTransferController::setIncludeCustomApi(bool on)
{
    // Switching on is refused while the choice is not offered: for a receiver whose payload has no
    // custom API, on = true still stores false.
    m_includeCustomApi = on && showCustomApi();
    emit changed();
}

// The sender's list is asked for anew at each call, so the rows and the payload follow the
// configuration as it is then; the receiver's stays as setData() read it.
QList<std::shared_ptr<ServerConfig>> DataTransferController::transferServers() const
{
    if (!m_isSender)
        return m_received.servers;
    return m_env.servers ? m_env.servers() : QList<std::shared_ptr<ServerConfig>>{};
}

QVariantList DataTransferController::serverRows() const
{
    QVariantList rows;
    for (const auto& server : transferServers())
        rows.append(QVariantMap{{QStringLiteral("id"), server->id()},
                                {QStringLiteral("title"), serverListTitle(*server)},
                                {QStringLiteral("logo"), pictureUrl(serverKindLogoFile(server->serverType))},
                                {QStringLiteral("subtitle"), m_isSender ? serverListSubtitle(*server) : receivedServerLine(*server)},
                                {QStringLiteral("on"), m_selected.contains(server->id())}});
    return rows;
}

// The sender's label changes to waiting as soon as m_sending is set, and also stays there while
// the countdown is 1 or more. This is the same condition that keeps actionEnabled() false.
QString DataTransferController::actionText() const
{
    if (!m_isSender)
        return pick("Save", "保存");
    if (!m_sending && m_sender->countdown() < 1)
        return pick("Send to ", "发送给 ") + m_targetName;
    return appLocalizations().isChinese() ? QStringLiteral("等待 %1 接收...").arg(m_targetName)
                                          : QStringLiteral("Waiting for %1 to receive...").arg(m_targetName);
}

// Filled only between Send and the arrival of the digits, which then take its place. Without a
// known own address the name stands alone, with no empty brackets.
QString DataTransferController::ownDeviceText() const
{
    if (!m_isSender || !m_sending || !m_sender->verificationCode().isEmpty())
        return {};
    const QString name = m_sender->hello().friendlyName;
    const QString shown = m_ownAddress.isEmpty() ? name : name + QStringLiteral(" (") + m_ownAddress + QLatin1Char(')');
    return appLocalizations().isChinese() ? QStringLiteral("在对方设备上，本设备显示为 %1").arg(shown)
                                          : QStringLiteral("The other device lists this one as %1").arg(shown);
}

// At least one server must be selected on either end; the custom API alone does not enable the
// button.
bool DataTransferController::actionEnabled() const { return !m_sending && m_sender->countdown() < 1 && !m_selected.isEmpty(); }

QString DataTransferController::verificationDigits() const
{
    const QString digits = m_sender->verificationCode();
    if (!m_isSender || !m_sending || digits.isEmpty())
        return {};
    // Split after the third digit for reading aloud: "123456" becomes "123 456".
    return digits.left(3) + QLatin1Char(' ') + digits.mid(3);
}

QString DataTransferController::verificationText() const
{
    if (verificationDigits().isEmpty())
        return {};
    return pick("Check that the other device shows: ", "请确认对方设备显示：");
}

// The digits stay visible after the user's answer, but the question goes away, because the
// confirmation is then no longer none.
bool DataTransferController::confirmShown() const
{
    return !verificationDigits().isEmpty() && m_sender->confirmation() == TransferSender::Confirmation::none;
}

QString DataTransferController::confirmText() { return pick("Digits Match", "数字一致"); }
QString DataTransferController::cancelText() { return pick("Cancel", "取消"); }

QString DataTransferController::customApiText() { return pick("Custom API", "自定义 API"); }
QString DataTransferController::libraryListText() { return pick("Library List", "资料库列表"); }

void DataTransferController::setServerSelected(const QString& id, bool on)
{
    if (on)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    emit changed();
}

QByteArray DataTransferController::buildTransferPayload() const
{
    const std::optional<CustomApiSettings> api =
        m_includeCustomApi && m_env.customApi ? std::optional(m_env.customApi()) : std::nullopt;
    return velorin::buildTransferPayload(api, transferServers(), m_selected);
}

void DataTransferController::act()
{
    // Checked again here because QML can call act() whatever the button looks like; a second call
    // during a send would start a second pairing.
    if (!actionEnabled())
        return;
    if (m_isSender)
        spawn(sendTransferData(), QStringLiteral("发送数据"));
    else
        spawn(applyReceivedData(), QStringLiteral("接收数据"));
}

QCoro::Task<> DataTransferController::sendTransferData()
{
    // The page can be destroyed during any co_await below, so self is tested after each one before
    // a member is touched.
    QPointer<DataTransferController> self(this);
    // A copy, so that the request and the poll use the same address even if setTargetUrl() runs
    // between them.
    const QString url = m_targetUrl;
    const QString failed = pick("Sent Failed", "发送失败");
    // QHostAddress parses numeric addresses only and looks up no names; a host name gives a null
    // address here.
    const std::optional<QHostAddress> own = localAddressTowards(QHostAddress(QUrl(url).host()));
    m_ownAddress = own ? own->toString() : QString();
    m_sending = true;
    emit changed();
    bool paired = false;
    {
        // Covers the request alone. The poll waits for a person, and the digits must stay usable
        // meanwhile.
        LoadingGuard loading;
        paired = co_await m_sender->requestPairingCode(url);
    }
    if (!self)
        co_return;
    if (!paired) {
        endSending();
        showErrorToast(failed);
        co_return;
    }
    const QString code = m_sender->pairing()->code;
    logInfo(QStringLiteral("等待对方接受配对码 ") + code);
    const DataTransferState answer = co_await m_sender->pollPairingCode(url, 120);
    if (!self)
        co_return;
    // Tested before the answer, so that a user who cancelled gets no failure message.
    if (m_sender->confirmation() == TransferSender::Confirmation::cancelled) {
        endSending(); // the sending user said the digits differ: nothing was sent
        co_return;
    }
    if (answer != DataTransferState::idle) {
        endSending();
        showErrorToast(failed);
        co_return;
    }
    logInfo(QStringLiteral("对方已接受配对码 ") + code);
    // Set before the confirmation is read: if the user has already confirmed, the payload goes
    // from here, otherwise confirmDigits() finds this flag and sends it.
    m_receiverAccepted = true;
    emit changed();
    if (m_sender->confirmation() == TransferSender::Confirmation::confirmed)
        co_await postPayload();
}

void DataTransferController::confirmDigits()
{
    if (!m_sending)
        return;
    m_sender->confirmPairing();
    // Posts only when the receiver accepted first. If the poll is still running,
    // sendTransferData() sees the confirmation when it resumes and posts itself, so the payload
    // goes from one place or the other.
    if (m_receiverAccepted && !m_posting && m_sender->confirmation() == TransferSender::Confirmation::confirmed)
        spawn(postPayload(), QStringLiteral("发送数据"));
}

void DataTransferController::cancelDigits()
{
    if (!m_sending)
        return;
    logInfo(QStringLiteral("用户取消发送：数字不一致"));
    m_sender->cancelPairing();
    // While the poll runs, it ends at its next answer; after it, here.
    if (m_receiverAccepted && !m_posting)
        endSending();
}

// Clears both flags together, so the next send cannot inherit an acceptance from this one.
// m_ownAddress may keep its value, as it is shown only while m_sending is set.
void DataTransferController::endSending()
{
    m_sending = false;
    m_receiverAccepted = false;
    emit changed();
}

QCoro::Task<> DataTransferController::postPayload()
{
    QPointer<DataTransferController> self(this);
    const QString url = m_targetUrl;
    // Set before the first suspension, so that another confirmDigits() during the post does not
    // start a second one.
    m_posting = true;
    emit changed();
    bool sent = false;
    {
        LoadingGuard loading;
        // The payload is built now and not at Send, so it carries the selection as it stands at
        // this moment.
        sent = co_await m_sender->postTransferData(url, buildTransferPayload());
    }
    if (!self)
        co_return;
    m_posting = false;
    endSending();
    // Only an answered post counts: the receiver said 2xx once it had read the payload.
    if (!sent) {
        showErrorToast(pick("Sent Failed", "发送失败"));
        co_return;
    }
    showSuccessToast(pick("Sent Success", "发送成功"));
    // Kept last, since closing the page may destroy this controller.
    if (m_env.closePage)
        m_env.closePage();
}

QCoro::Task<> DataTransferController::applyReceivedData()
{
    QPointer<DataTransferController> self(this);
    QList<std::shared_ptr<ServerConfig>> chosen;
    // Walks the received list and not the set of ids, so the servers are restored in the payload's
    // order.
    for (const auto& server : m_received.servers)
        if (m_selected.contains(server->id()))
            chosen.append(server);
    {
        LoadingGuard loading;
        if (m_includeCustomApi && m_received.customApi && m_env.restoreCustomApi)
            m_env.restoreCustomApi(*m_received.customApi);
        if (m_env.restoreServers)
            m_env.restoreServers(chosen);
    }
    // Asked after the restore, so a server that just became current counts. With none, the page
    // closes and nothing is announced; a missing callback is treated the same way.
    if (!m_env.hasCurrentServer || !m_env.hasCurrentServer()) {
        if (m_env.closePage)
            m_env.closePage();
        co_return;
    }
    // With only the custom API restored there is no server change to tell, so the announcement and
    // its wait are skipped.
    if (!chosen.isEmpty() && m_env.announceServers)
        co_await m_env.announceServers();
    if (!self)
        co_return;
    if (m_env.hideServerSetup)
        m_env.hideServerSetup();
}

} // namespace velorin
