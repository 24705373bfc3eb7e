/*
 * Keeps a table of media renderers, keyed by UDN, and publishes those whose description has been
 * read. A timer drives search(), which ages the table and sends an M-SEARCH; answers and
 * announcements both reach onMessage(), which renews or adds an entry and, if needed, has
 * fetchDescription() load its XML over HTTP. An entry exists before its description does, so the
 * asynchronous parts look it up again by UDN rather than keep an iterator. start() has to bind the
 * socket first, as search() returns at once without it.
 */
#include "player/dlna/ssdp_discovery.h"

#include "base/logging.h"
#include "player/dlna/device_description.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

namespace velorin {

namespace {

const QByteArray kRendererType = QByteArrayLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
constexpr int kMissedSearchesToDrop = 3;

// Cuts a USN down to the device part, so all services of one device share a key: "uuid:abc::urn:x"
// gives "uuid:abc", and a USN without "::" is taken whole.
QString udnOf(const QByteArray& usn)
{
    const qsizetype sep = usn.indexOf("::");
    return QString::fromUtf8(sep < 0 ? usn : usn.left(sep)).trimmed();
}

// Seconds an entry may live. With a cap of 1800, "max-age = 100" gives 100 and "max-age=86400"
// gives 1800; a missing, unreadable or non-positive value also gives the cap.
int maxAge(const QByteArray& cacheControl, int cap)
{
    const QByteArray lower = cacheControl.toLower();
    const qsizetype at = lower.indexOf("max-age");
    if (at < 0)
        return cap;
    const qsizetype eq = lower.indexOf('=', at);
    bool ok = false;
    const int value = eq < 0 ? 0 : lower.mid(eq + 1).trimmed().split(',').first().trimmed().toInt(&ok);
    return ok && value > 0 ? std::min(value, cap) : cap;
}

} // namespace

SsdpDiscovery::SsdpDiscovery(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_http(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are not followed, so a description is read only from the address that onMessage()
    // matched against the sender.
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SsdpDiscovery::~SsdpDiscovery() = default;

void SsdpDiscovery::start()
{
    // A second call changes nothing. After a failed bind the socket is reset, so start() can be
    // called again.
    if (m_socket)
        return;
    m_socket = std::make_unique<QUdpSocket>();
    // Port 0 lets the system pick a free port. Devices answer a search to the port it came from,
    // so this same socket must both send and read.
    if (!m_socket->bind(m_options.bindAddress, 0)) {
        logWarning(QStringLiteral("[dlna]SSDP 套接字绑定失败：") + m_socket->errorString());
        m_socket.reset();
        return;
    }
    connect(m_socket.get(), &QUdpSocket::readyRead, this, [this] { readDatagrams(m_socket.get()); });
    if (m_options.joinMulticast) {
        m_listener = std::make_unique<QUdpSocket>();
        // Other SSDP programs on the machine may hold this port too, hence the shared bind.
        if (m_listener->bind(QHostAddress::AnyIPv4, m_options.searchPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
            && m_listener->joinMulticastGroup(m_options.searchAddress)) {
            connect(m_listener.get(), &QUdpSocket::readyRead, this, [this] { readDatagrams(m_listener.get()); });
        } else {
            // Searches still find renderers; only their announcements go unheard.
            logInfo(QStringLiteral("[dlna]无法监听 SSDP 通告：") + m_listener->errorString());
            m_listener.reset();
        }
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.searchIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SsdpDiscovery::search);
    m_timer->start();
    // The timer first fires after a whole interval, so the first search is sent by hand.
    search();
}

void SsdpDiscovery::search()
{
    if (!m_socket)
        return;
    expire();
    bool changed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Counted before the request goes out; an answer sets it back to 0. An entry that stays
        // silent goes 1, 2, 3 and is dropped on the third search, which at the default 30 s
        // interval is 60 to 90 s after it was last heard.
        if (++it->missed >= kMissedSearchesToDrop) {
            // An entry still without a description was not in the published list, so losing it
            // needs no signal.
            changed = changed || it->renderer.has_value();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    if (changed)
        emit renderersChanged(renderers());
    const QByteArray host = m_options.searchAddress.toString().toLatin1() + ':' + QByteArray::number(m_options.searchPort);
    const QByteArray request = "M-SEARCH * HTTP/1.1\r\nHOST: " + host
        + "\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: " + kRendererType + "\r\n\r\n";
    m_socket->writeDatagram(request, m_options.searchAddress, m_options.searchPort);
}

void SsdpDiscovery::readDatagrams(QUdpSocket* socket)
{
    // Bounded per wake-up so a flood cannot hold the loop.
    for (int i = 0; i < 64 && socket->hasPendingDatagrams(); ++i) {
        // A longer datagram is cut to the length asked for. The extra byte keeps an oversized one
        // distinct from one exactly at the limit.
        const QNetworkDatagram datagram = socket->receiveDatagram(kMaxSsdpMessageBytes + 1);
        onMessage(datagram.data(), datagram.senderAddress());
    }
}

void SsdpDiscovery::onMessage(const QByteArray& datagram, const QHostAddress& sender)
{
    const std::optional<SsdpMessage> message = parseSsdpMessage(datagram);
    if (!message)
        return;
    const QString udn = udnOf(message->header("usn"));
    if (!udn.startsWith(QLatin1String("uuid:")) || udn.size() > 200)
        return;
    const bool notify = message->startLine.startsWith("NOTIFY");
    // Handled ahead of the type and location checks: a byebye carries no location, and one for any
    // service of the device removes the whole entry.
    if (notify && message->header("nts") == "ssdp:byebye") {
        remove(udn);
        return;
    }
    const QByteArray type = notify ? message->header("nt") : message->header("st");
    // Messages for other types, such as the device's single services, may renew a known entry but
    // not create one.
    if (type != kRendererType && !m_entries.contains(udn))
        return;
    // The host has to be a literal address: a host name parses to a null address, which does not
    // equal the sender. The tolerant comparison accepts an IPv4 sender reported in IPv6-mapped
    // form.
    const QUrl location(QString::fromUtf8(message->header("location")));
    // The description must come from the device that answered.
    if (!location.isValid() || location.scheme() != QLatin1String("http")
        || !QHostAddress(location.host()).isEqual(sender, QHostAddress::TolerantConversion))
        return;
    const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(maxAge(message->header("cache-control"), m_options.maxAgeCapSeconds));
    auto it = m_entries.find(udn);
    if (it != m_entries.end()) {
        it->expires = expires;
        it->missed = 0;
        // The same location needs no second read. If it moved, the old renderer stays listed until
        // the new description arrives.
        if (it->renderer && it->renderer->location == location)
            return;
    } else {
        // Bounds the table; further devices are ignored until an entry goes.
        if (m_entries.size() >= 64)
            return;
        it = m_entries.insert(udn, Entry{std::nullopt, expires, 0, false});
    }
    // Devices often answer one search several times; the flag keeps those repeats from starting
    // parallel downloads.
    if (!it->fetching)
        fetchDescription(udn, location);
}

void SsdpDiscovery::fetchDescription(const QString& udn, const QUrl& location)
{
    m_entries[udn].fetching = true;
    QNetworkRequest request(location);
    request.setTransferTimeout(5000);
    QNetworkReply* reply = m_http->get(request);
    // Shared by both handlers below, so it lives until the later of them is destroyed with the
    // reply.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        *body += reply->readAll();
        if (body->size() > kMaxDeviceDescriptionBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, udn, location] {
        reply->deleteLater();
        if (body->size() <= kMaxDeviceDescriptionBytes)
            *body += reply->readAll();
        // A byebye or expiry may have removed the entry during the download.
        auto it = m_entries.find(udn);
        if (it == m_entries.end())
            return;
        it->fetching = false;
        std::optional<DlnaRenderer> renderer;
        if (reply->error() == QNetworkReply::NoError && body->size() <= kMaxDeviceDescriptionBytes)
            renderer = parseDeviceDescription(*body, location);
        // The description has to name the same UDN as the SSDP message, or a device could be
        // listed under another one's key.
        if (!renderer || renderer->udn != udn) {
            logWarning(QStringLiteral("[dlna]设备描述无效：") + location.toString());
            m_entries.erase(it);
            return;
        }
        // The first successful read counts as a change too, since an empty optional differs from
        // any value.
        const bool changed = it->renderer != renderer;
        it->renderer = renderer;
        if (changed)
            emit renderersChanged(renderers());
    });
}

void SsdpDiscovery::remove(const QString& udn)
{
    auto it = m_entries.find(udn);
    if (it == m_entries.end())
        return;
    const bool known = it->renderer.has_value();
    m_entries.erase(it);
    if (known)
        emit renderersChanged(renderers());
}

void SsdpDiscovery::expire()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Keys are gathered first because remove() erases from the hash, which would invalidate the
    // loop's iterator.
    QStringList gone;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->expires < now)
            gone << it.key();
    }
    for (const QString& udn : gone)
        remove(udn);
}

QList<DlnaRenderer> SsdpDiscovery::renderers() const
{
    QList<DlnaRenderer> out;
    for (const Entry& e : m_entries) {
        if (e.renderer)
            out << *e.renderer;
    }
    // A QHash has no fixed order; sorting by UDN keeps the list steady between calls.
    std::sort(out.begin(), out.end(), [](const DlnaRenderer& a, const DlnaRenderer& b) { return a.udn < b.udn; });
    return out;
}

} // namespace velorin
