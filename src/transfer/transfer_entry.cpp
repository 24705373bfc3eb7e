/*
 * Probes the instance named by a scanned or typed text and turns the result into a toast or a call
 * to `open` with the page's query. Both entry points share one probing coroutine and end quietly
 * when it brings back no probe.
 */
#include "transfer/transfer_entry.h"

#include "components/toast/toasts.h"
#include "model/app_localizations.h"
#include "pages/navigation/page_router.h"
#include "transfer/transfer_sender.h"
#include "app/router/app_router.h"

#include <QPointer>

namespace velorin {

QVariantMap senderPageQuery(const QString& url, const QString& name)
{
    return {{QStringLiteral("targetUrl"), url}, {QStringLiteral("targetName"), name}, {QStringLiteral("isSender"), QStringLiteral("true")}};
}

OpenSenderPage programSenderPage()
{
    return [](const QVariantMap& query) {
        AppRouter& router = pageRouter();
        // Popping first matters: the other way round, the pop would take away the page just
        // pushed.
        router.pop();
        router.pushNamed(QStringLiteral("dataTransfer"), {}, query);
    };
}

namespace {

// The probe and its loading overlay; none when the sender went away meanwhile.
QCoro::Task<std::optional<TransferProbe>> probeWithOverlay(TransferSender& senderRef, QString text)
{
    // The QPointer is cleared if the sender is destroyed while the coroutine is suspended; the
    // bare reference could not tell.
    QPointer<TransferSender> sender(&senderRef);
    TransferProbe probe;
    {
        // The block ends the guard's life once the probe is back, before a toast or page follows.
        LoadingGuard loading;
        probe = co_await sender->probeTransferTarget(text);
    }
    if (!sender)
        co_return std::nullopt;
    co_return probe;
}

} // namespace

QCoro::Task<> openTransferAsSender(TransferSender& sender, QString text, OpenSenderPage open)
{
    const std::optional<TransferProbe> probe = co_await probeWithOverlay(sender, text);
    if (!probe)
        co_return;
    if (probe->state == DataTransferState::unsupported)
        showErrorToast(appLocalizations().pick(QStringLiteral("Unable to perform this operation"), QStringLiteral("无法执行此操作")));
    else if (probe->state == DataTransferState::lowVersion)
        showErrorToast(appLocalizations().pick(QStringLiteral("The current client version is too low"), QStringLiteral("当前客户端版本过低")));
    else
        open(senderPageQuery(text, probe->friendlyName.value_or(QString())));
}

QCoro::Task<bool> submitSearchOrTransfer(TransferSender& sender, QString text, OpenSenderPage open)
{
    // Text without an address is answered before any probe, so an ordinary search raises no
    // overlay.
    if (!containsIPv4Address(text))
        co_return false;
    const std::optional<TransferProbe> probe = co_await probeWithOverlay(sender, text);
    // A sender that went away answers true, so nothing is searched; an unsupported target answers
    // false, so its text is.
    if (!probe || probe->state == DataTransferState::unsupported)
        co_return !probe;
    if (probe->state == DataTransferState::lowVersion)
        showErrorToast(appLocalizations().pick(QStringLiteral("The current client version is too low"), QStringLiteral("当前客户端版本过低")));
    else
        open(senderPageQuery(text, probe->friendlyName.value_or(QString())));
    co_return true;
}

} // namespace velorin
