/*
 * Drives playback on one chosen renderer through SOAP calls to its AVTransport service. Discovery
 * results pass through onRenderers(), which keeps the copy in m_connected current or disconnects
 * when the device is gone. Commands go through transport(), and most then call refreshState(), so
 * the published state comes from the device and not from the command sent; a timer repeats that
 * read while connected. Since the object or the connection may go away at each co_await,
 * coroutines that use members afterwards check a QPointer first.
 */
#include "player/dlna/upnp_dlna_client.h"

#include "base/logging.h"
#include "base/task.h"
#include "player/dlna/soap_action.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

namespace velorin {

using std::chrono::milliseconds;

namespace {

// Unlisted texts, NO_MEDIA_PRESENT among them, count as noAudio.
DlnaCastState stateFrom(const QString& text)
{
    if (text == QLatin1String("PLAYING"))
        return DlnaCastState::playing;
    if (text == QLatin1String("PAUSED_PLAYBACK"))
        return DlnaCastState::paused;
    if (text == QLatin1String("STOPPED"))
        return DlnaCastState::stopped;
    if (text == QLatin1String("TRANSITIONING"))
        return DlnaCastState::transitioning;
    return DlnaCastState::noAudio;
}

} // namespace

// Title and URL are escaped here for this XML, and soapEnvelope() escapes the whole once more as
// an argument value. An ampersand in a title is thus escaped twice, and the renderer gets
// well-formed XML back after decoding the argument.
QString castMetadata(const QString& url, const QString& title)
{
    return QStringLiteral("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
                          "<item id=\"0\" parentID=\"-1\" restricted=\"1\"><dc:title>")
        + title.toHtmlEscaped()
        + QStringLiteral("</dc:title><upnp:class>object.item.audioItem.musicTrack</upnp:class>"
                         "<res protocolInfo=\"http-get:*:audio/mpeg:*\">")
        + url.toHtmlEscaped() + QStringLiteral("</res></item></DIDL-Lite>");
}

UpnpDlnaClient::UpnpDlnaClient(Options options, QObject* parent)
    : DlnaClient(parent), m_options(std::move(options)),
      m_discovery(std::make_unique<SsdpDiscovery>(m_options.discovery)), m_http(std::make_unique<QNetworkAccessManager>())
{
    // An action is posted only to the control address itself; a redirect is not followed.
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    connect(m_discovery.get(), &SsdpDiscovery::renderersChanged, this, &UpnpDlnaClient::onRenderers);
    m_poll = new QTimer(this);
    m_poll->setInterval(m_options.statePollMs);
    connect(m_poll, &QTimer::timeout, this, [this] { spawn(refreshState(), QStringLiteral("dlna state")); });
}

UpnpDlnaClient::~UpnpDlnaClient() = default;

void UpnpDlnaClient::start() { m_discovery->start(); }

QList<DlnaRenderer> UpnpDlnaClient::renderers() const { return m_discovery->renderers(); }

// The connection is brought up to date before the list is passed on, so a listener that asks for
// connectedRenderer() finds it in step with the list.
void UpnpDlnaClient::onRenderers(const QList<DlnaRenderer>& renderers)
{
    if (m_connected) {
        const auto it = std::find_if(renderers.cbegin(), renderers.cend(),
                                     [&](const DlnaRenderer& r) { return r.udn == m_connected->udn; });
        if (it == renderers.cend()) {
            logInfo(QStringLiteral("[dlna]设备已离线：") + m_connected->name);
            disconnectRenderer();
        } else {
            // The device may have come back at another location; taking the new copy sends later
            // actions to its new control address.
            m_connected = *it;
        }
    }
    emit renderersChanged(renderers);
}

// Works only for a renderer discovery lists at this moment; an unknown UDN leaves the present
// connection as it was.
void UpnpDlnaClient::connectRenderer(const QString& udn)
{
    for (const DlnaRenderer& r : m_discovery->renderers()) {
        if (r.udn != udn)
            continue;
        m_connected = r;
        logInfo(QStringLiteral("[dlna]连接设备：") + r.name);
        m_poll->start();
        emit connectionChanged(true);
        // Reads the state at once instead of waiting for the first poll.
        spawn(refreshState(), QStringLiteral("dlna state"));
        return;
    }
    logWarning(QStringLiteral("[dlna]未找到设备：") + udn);
}

// Local only: no Stop is sent, so the device may go on playing. Without a connection it returns
// early and emits nothing.
void UpnpDlnaClient::disconnectRenderer()
{
    if (!m_connected)
        return;
    // Cleared first, so that an answer still on its way to refreshState() finds no connection and
    // is discarded.
    m_connected.reset();
    m_poll->stop();
    setState(DlnaCastState::noAudio);
    emit connectionChanged(false);
}

std::optional<DlnaRenderer> UpnpDlnaClient::target(const char* operation) const
{
    if (!m_connected)
        logWarning(QStringLiteral("[dlna]未连接设备，忽略 ") + QString::fromLatin1(operation));
    return m_connected;
}

// Sends one action to the connected renderer; false means either no connection or a failed call.
// The parameters are taken by value because the coroutine outlives the caller's temporaries.
QCoro::Task<bool> UpnpDlnaClient::transport(QString action, SoapArguments arguments)
{
    const std::optional<DlnaRenderer> renderer = target(action.toLatin1().constData());
    if (!renderer)
        co_return false;
    // Goes in front because UPnP expects arguments in their declared order, and InstanceID comes
    // first in these actions.
    arguments.prepend({QStringLiteral("InstanceID"), QStringLiteral("0")});
    const std::optional<QByteArray> reply =
        co_await callSoapAction(*m_http, renderer->avTransportControl, kAvTransport, action, arguments);
    co_return reply.has_value();
}

QCoro::Task<> UpnpDlnaClient::cast(QString url, QString title)
{
    QPointer<UpnpDlnaClient> guard(this);
    // If the address was not accepted, Play would start whatever the renderer held before, so the
    // cast ends here.
    if (!co_await transport(QStringLiteral("SetAVTransportURI"),
                            {{QStringLiteral("CurrentURI"), url}, {QStringLiteral("CurrentURIMetaData"), castMetadata(url, title)}}))
        co_return;
    if (!guard)
        co_return;
    co_await transport(QStringLiteral("Play"), {{QStringLiteral("Speed"), QStringLiteral("1")}});
    if (guard)
        co_await refreshState();
}

QCoro::Task<> UpnpDlnaClient::play()
{
    QPointer<UpnpDlnaClient> guard(this);
    // Judged by the last state read, which can be about one poll interval old.
    if (m_state == DlnaCastState::playing) {
        logWarning("[dlna]已在播放");
        co_return;
    }
    co_await transport(QStringLiteral("Play"), {{QStringLiteral("Speed"), QStringLiteral("1")}});
    if (guard)
        co_await refreshState();
}

QCoro::Task<> UpnpDlnaClient::pause()
{
    QPointer<UpnpDlnaClient> guard(this);
    // Every state but playing is refused, transitioning included.
    if (m_state != DlnaCastState::playing) {
        logWarning("[dlna]没有正在播放的音频");
        co_return;
    }
    co_await transport(QStringLiteral("Pause"), {});
    if (guard)
        co_await refreshState();
}

// Sent whatever the last known state is, unlike play() and pause().
QCoro::Task<> UpnpDlnaClient::stop()
{
    QPointer<UpnpDlnaClient> guard(this);
    co_await transport(QStringLiteral("Stop"), {});
    if (guard)
        co_await refreshState();
}

// Seeks from the start of the track. No member is used after the await, so no guard is needed, and
// no state is read back.
QCoro::Task<> UpnpDlnaClient::setPosition(milliseconds position)
{
    co_await transport(QStringLiteral("Seek"),
                       {{QStringLiteral("Unit"), QStringLiteral("REL_TIME")}, {QStringLiteral("Target"), formatUpnpTime(position.count())}});
}

QCoro::Task<std::optional<milliseconds>> UpnpDlnaClient::position()
{
    // Reads m_connected directly rather than through target(), so asking for the position without
    // a device logs no warning.
    const std::optional<DlnaRenderer> renderer = m_connected;
    if (!renderer)
        co_return std::nullopt;
    const std::optional<QByteArray> reply = co_await callSoapAction(
        *m_http, renderer->avTransportControl, kAvTransport, QStringLiteral("GetPositionInfo"),
        {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
    if (!reply)
        co_return std::nullopt;
    const std::optional<QString> rel = soapReplyValue(*reply, QStringLiteral("RelTime"));
    // Renderers may answer with a word such as NOT_IMPLEMENTED; that parses to none, which the
    // caller gets instead of a false zero.
    const std::optional<qint64> ms = rel ? parseUpnpTime(*rel) : std::nullopt;
    if (!ms)
        co_return std::nullopt;
    co_return milliseconds(*ms);
}

QCoro::Task<> UpnpDlnaClient::refreshState()
{
    // This copy records which device was asked, for the check after the await.
    const std::optional<DlnaRenderer> renderer = m_connected;
    if (!renderer)
        co_return;
    QPointer<UpnpDlnaClient> guard(this);
    const std::optional<QByteArray> reply = co_await callSoapAction(
        *m_http, renderer->avTransportControl, kAvTransport, QStringLiteral("GetTransportInfo"),
        {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
    // If the user switched from one device to another meanwhile, the first one's late answer must
    // not become the second one's state. A failed call leaves the last state standing.
    if (!guard || !reply || !m_connected || m_connected->udn != renderer->udn)
        co_return;
    if (const std::optional<QString> state = soapReplyValue(*reply, QStringLiteral("CurrentTransportState")))
        setState(stateFrom(*state));
}

void UpnpDlnaClient::setState(DlnaCastState state)
{
    // Polls mostly repeat the same state; only a change is signalled, and it is stored first so
    // that slots reading castState() see the new value.
    if (state == m_state)
        return;
    m_state = state;
    emit castStateChanged(state);
}

} // namespace velorin
