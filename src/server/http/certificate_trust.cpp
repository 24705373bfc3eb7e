/*
 * Keeps user-approved certificates per owner and decides whether a reply with TLS errors may go
 * on. Lookups compare a normalised origin and a digest, so pins must be stored in the forms the
 * two helper functions here produce. A guarded reply either has its errors passed over or leaves
 * its certificate in the refused list. One lock covers both tables.
 */
#include "server/http/certificate_trust.h"

#include "base/event_bus.h"
#include "server/http/certificate_events.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace velorin {

std::optional<CertificatePin> CertificatePin::fromJson(const QJsonObject& json)
{
    CertificatePin pin{json.value(QLatin1String("origin")).toString(), json.value(QLatin1String("sha256")).toString()};
    // A missing or non-text field reads as empty, so a half-filled pin is dropped here.
    if (pin.origin.isEmpty() || pin.sha256.isEmpty())
        return std::nullopt;
    return pin;
}

QJsonObject CertificatePin::toJson() const
{
    return {{QStringLiteral("origin"), origin}, {QStringLiteral("sha256"), sha256}};
}

QString certificateSha256(const QSslCertificate& certificate)
{
    // The empty digest of a null certificate matches no pin, as trustsDigest turns it down first.
    if (certificate.isNull())
        return {};
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString certificateOrigin(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Host NAS over https without a port and host nas with port 443 give the same origin, so a pin
    // for one holds for the other.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

void CertificateTrust::setPins(const QString& owner, const QList<CertificatePin>& pins)
{
    QWriteLocker lock(&m_lock);
    if (pins.isEmpty())
        m_byOwner.remove(owner);
    else
        m_byOwner.insert(owner, pins);
}

void CertificateTrust::addPin(const QString& owner, const CertificatePin& pin)
{
    QWriteLocker lock(&m_lock);
    QList<CertificatePin>& pins = m_byOwner[owner];
    if (!pins.contains(pin))
        pins << pin;
}

QList<CertificatePin> CertificateTrust::pinsOf(const QString& owner) const
{
    QReadLocker lock(&m_lock);
    return m_byOwner.value(owner);
}

void CertificateTrust::forget(const QString& owner)
{
    // Only the pins go; certificates refused earlier stay known until clear().
    QWriteLocker lock(&m_lock);
    m_byOwner.remove(owner);
}

void CertificateTrust::clear()
{
    QWriteLocker lock(&m_lock);
    m_byOwner.clear();
    m_refused.clear();
}

bool CertificateTrust::trusts(const QUrl& url, const QSslCertificate& certificate) const
{
    return trustsDigest(url, certificateSha256(certificate));
}

bool CertificateTrust::trustsDigest(const QUrl& url, const QString& digest) const
{
    if (digest.isEmpty())
        return false;
    const QString origin = certificateOrigin(url);
    QReadLocker lock(&m_lock);
    // The pins of all owners are searched: one server's pin also holds for requests of another at
    // the same origin. The origin must match exactly, the digest in either letter case.
    for (const QList<CertificatePin>& pins : m_byOwner)
        for (const CertificatePin& pin : pins)
            if (pin.origin == origin && pin.sha256.compare(digest, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QList<QSslError> CertificateTrust::errorsToPassOver(const QUrl& url, const QList<QSslError>& errors,
                                                    const QSslCertificate& presented) const
{
    if (errors.isEmpty() || !trusts(url, presented))
        return {};
    // Every error must be about the pinned certificate itself; one about another certificate of
    // the chain (or about none) fails the handshake as it would without the pin.
    for (const QSslError& error : errors)
        if (error.certificate() != presented)
            return {};
    return errors;
}

void CertificateTrust::guard(QNetworkReply* reply)
{
    if (!reply)
        return;
    // The reply is the context object, so the handler goes away with it. This object must outlive
    // the replies it guards.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, reply](const QList<QSslError>& errors) {
        const QSslCertificate presented = reply->sslConfiguration().peerCertificate();
        const QList<QSslError> passed = errorsToPassOver(reply->url(), errors, presented);
        if (!passed.isEmpty()) {
            // Handing over the list limits the exemption to these errors; the call without
            // arguments would ignore all of them.
            reply->ignoreSslErrors(passed);
            return;
        }
        const QString origin = certificateOrigin(reply->url());
        bool pinnedHere = false;
        {
            // The lock is not recursive: errorsToPassOver takes it itself and so runs before this
            // block, and the event is fired after it, so that a listener may call back into this
            // class.
            QWriteLocker lock(&m_lock);
            m_refused.insert(origin, presented);
            for (const QList<CertificatePin>& pins : std::as_const(m_byOwner))
                for (const CertificatePin& pin : pins)
                    pinnedHere = pinnedHere || pin.origin == origin;
        }
        // The address was trusted with another certificate: the user has to hear of it.
        if (pinnedHere && !presented.isNull())
            appEventBus().fire(PinnedCertificateChangedEvent{origin, certificateSha256(presented)});
    });
}

QSslCertificate CertificateTrust::refusedAt(const QUrl& url) const
{
    QReadLocker lock(&m_lock);
    return m_refused.value(certificateOrigin(url));
}

CertificateTrust& certificateTrust()
{
    // Initialisation of a local static is thread-safe, which matters as several threads may ask
    // first.
    static CertificateTrust trust;
    return trust;
}

} // namespace velorin
