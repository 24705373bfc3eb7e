/*
 * Listens on the event bus for refused certificates and opens a popup for each new pair of origin
 * and fingerprint. The subscription calls show, which drops pairs already told, builds the
 * localized texts and starts a coroutine that shows the layer.
 */
#include "app/certificate_notice/certificate_change_notice.h"

#include "base/task.h"
#include "components/popup/popup_layer_controller.h"
#include "model/app_localizations.h"
#include "server/http/certificate_events.h"

namespace velorin {

// m_subscription is declared last, so it is set up after m_told exists and destroyed before it; no
// event can reach show without the set.
CertificateChangeNotice::CertificateChangeNotice(EventBus& bus, PopupLayerController& layer, QObject* parent)
    : QObject(parent),
      m_layer(layer),
      m_subscription(bus.on<PinnedCertificateChangedEvent>(this, [this](const PinnedCertificateChangedEvent& event) {
          show(event);
      }))
{
}

QVariantMap CertificateChangeNotice::noticeProperties(const PinnedCertificateChangedEvent& event)
{
    const AppLocalizations& texts = appLocalizations();
    // Both translations need the %1, since the origin is filled in after the language is picked.
    const QString message =
        texts.pick(QStringLiteral("%1 presented a certificate other than the one you trusted, so the connection was "
                                  "refused. If the server's certificate was not renewed, someone may be intercepting "
                                  "the connection. To trust the new certificate, sign in to the server again."),
                   QStringLiteral("%1 出示的证书与您信任的不同，连接已被拒绝。如果服务器没有更换证书，可能有人在截取连接。"
                                  "若要信任新证书，请重新登录该服务器。"))
            .arg(event.origin);
    return {{QStringLiteral("title"), texts.pick(QStringLiteral("Server certificate changed"),
                                                 QStringLiteral("服务器证书已更改"))},
            {QStringLiteral("message"), message},
            {QStringLiteral("fingerprintLabel"),
             texts.pick(QStringLiteral("New certificate (SHA-256):"), QStringLiteral("新证书（SHA-256）："))},
            {QStringLiteral("fingerprint"), event.sha256}};
}

void CertificateChangeNotice::show(const PinnedCertificateChangedEvent& event)
{
    // Every request to the server fails the same way: one notice per certificate is enough.
    const QString key = event.origin + QLatin1Char(' ') + event.sha256;
    // The origin is part of the key, so one certificate presented by two origins gives two
    // notices.
    if (m_told.contains(key))
        return;
    m_told.insert(key);
    // The lambda captures nothing: its closure is a temporary, while parameters are kept in the
    // coroutine's frame across the wait. The layer is passed by reference and must outlive the
    // popup.
    spawn([](PopupLayerController& layer, QVariantMap properties) -> QCoro::Task<> {
        co_await showPopupLayer(layer, QStringLiteral("CertificateChangedNotice"), std::move(properties), true);
    }(m_layer, noticeProperties(event)),
          QStringLiteral("证书更改提示"));
}

} // namespace velorin
