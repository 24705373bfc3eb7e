#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QReadWriteLock>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkReply;

namespace velorin {

// A certificate the user chose to trust for one address of a server, though no authority
// vouches for it: only this exact certificate (by its SHA-256 digest) at this origin.
struct CertificatePin {
    QString origin;  // "https://host:port"
    QString sha256;  // "AB:CD:…", as certificateSha256 writes it

    static std::optional<CertificatePin> fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    friend bool operator==(const CertificatePin&, const CertificatePin&) = default;
};

// The certificate's SHA-256 digest as 32 upper-case hex pairs joined by ":".
QString certificateSha256(const QSslCertificate& certificate);
// "scheme://host:port" with the host in lower case and the scheme's default port filled in.
QString certificateOrigin(const QUrl& url);

// The pins of every server, by the id of the server they belong to; a server's JSON carries its
// pins, and reading it puts them here. Read from the network threads of the audio proxy as
// well, hence the lock.
class CertificateTrust {
public:
    void setPins(const QString& owner, const QList<CertificatePin>& pins);
    // Adds `pin` to the owner's pins (once).
    void addPin(const QString& owner, const CertificatePin& pin);
    QList<CertificatePin> pinsOf(const QString& owner) const;
    void forget(const QString& owner);
    void clear();

    // True when `certificate` is pinned for the origin of `url`.
    bool trusts(const QUrl& url, const QSslCertificate& certificate) const;
    // The same for a certificate known by its digest (as certificateSha256 writes it), for
    // readers that check certificates without Qt.
    bool trustsDigest(const QUrl& url, const QString& sha256) const;
    // The errors a handshake may pass over: those of a pinned certificate and nothing else.
    // Empty when the presented certificate is not pinned for `url`.
    QList<QSslError> errorsToPassOver(const QUrl& url, const QList<QSslError>& errors,
                                      const QSslCertificate& presented) const;
    // Lets `reply` through a failed check only for a certificate pinned for its address; a
    // certificate refused is remembered for its address (refusedAt), and one refused at an
    // address pinned with another certificate posts PinnedCertificateChangedEvent.
    void guard(QNetworkReply* reply);
    // The certificate last refused at the origin of `url`; null when none was.
    QSslCertificate refusedAt(const QUrl& url) const;

private:
    mutable QReadWriteLock m_lock;
    QHash<QString, QList<CertificatePin>> m_byOwner;
    QHash<QString, QSslCertificate> m_refused;  // by origin
};

// The program's one trust list.
CertificateTrust& certificateTrust();

} // namespace velorin
