#include "player/dlna/device_description.h"

#include <QXmlStreamReader>

namespace velorin {

namespace {

struct Service {
    QString type;
    QString controlUrl;
};

struct Device {
    QString udn;
    QString name;
    QString deviceType;
    QList<Service> services;
};

// Resolves a control URL; none when it leaves the description's host, port or scheme.
std::optional<QUrl> controlUrl(const QString& text, const QUrl& base, const QUrl& location)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url = base.resolved(QUrl(text.trimmed()));
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != location.host()
        || url.port(80) != location.port(80))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<DlnaRenderer> parseDeviceDescription(const QByteArray& xml, const QUrl& location)
{
    if (xml.size() > kMaxDeviceDescriptionBytes || !location.isValid())
        return std::nullopt;
    QXmlStreamReader reader(xml);
    QString urlBase;
    QList<Device> devices;
    QList<int> open;   // indexes of the devices being read, innermost last
    std::optional<Service> service;
    int depthGuard = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            if (++depthGuard > 64)
                return std::nullopt;
            const QStringView name = reader.name();
            if (name == u"device") {
                devices.append(Device{});
                open.append(int(devices.size()) - 1);
            } else if (name == u"service" && !open.isEmpty()) {
                service = Service{};
            } else if (name == u"URLBase" && open.isEmpty()) {
                urlBase = reader.readElementText(QXmlStreamReader::SkipChildElements);
                --depthGuard;
            } else if (!open.isEmpty()) {
                Device& d = devices[open.last()];
                auto text = [&] {
                    --depthGuard;
                    return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed().left(512);
                };
                if (service && name == u"serviceType")
                    service->type = text();
                else if (service && name == u"controlURL")
                    service->controlUrl = text();
                else if (!service && name == u"UDN")
                    d.udn = text();
                else if (!service && name == u"friendlyName")
                    d.name = text();
                else if (!service && name == u"deviceType")
                    d.deviceType = text();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depthGuard;
            const QStringView name = reader.name();
            if (name == u"service" && service && !open.isEmpty()) {
                devices[open.last()].services.append(*service);
                service.reset();
            } else if (name == u"device" && !open.isEmpty()) {
                open.removeLast();
            }
        }
        if (devices.size() > 64)
            return std::nullopt;
    }
    if (reader.hasError())
        return std::nullopt;
    const QUrl base = urlBase.isEmpty() ? location : QUrl(urlBase);
    for (const Device& d : devices) {
        DlnaRenderer r;
        r.udn = d.udn;
        r.name = d.name.isEmpty() ? d.udn : d.name;
        r.location = location;
        for (const Service& s : d.services) {
            if (s.type.startsWith(QLatin1String("urn:schemas-upnp-org:service:AVTransport:"))) {
                if (auto url = controlUrl(s.controlUrl, base, location))
                    r.avTransportControl = *url;
            } else if (s.type.startsWith(QLatin1String("urn:schemas-upnp-org:service:RenderingControl:"))) {
                if (auto url = controlUrl(s.controlUrl, base, location))
                    r.renderingControl = *url;
            }
        }
        if (!r.udn.isEmpty() && r.avTransportControl.isValid())
            return r;
    }
    return std::nullopt;
}

QByteArray SsdpMessage::header(const QByteArray& name) const
{
    const QByteArray wanted = name.toLower();
    for (const auto& [n, v] : headers) {
        if (n == wanted)
            return v;
    }
    return {};
}

std::optional<SsdpMessage> parseSsdpMessage(const QByteArray& datagram)
{
    if (datagram.isEmpty() || datagram.size() > kMaxSsdpMessageBytes)
        return std::nullopt;
    const QList<QByteArray> lines = datagram.split('\n');
    SsdpMessage message;
    message.startLine = lines.first().trimmed();
    if (!message.startLine.startsWith("HTTP/1.1 200") && !message.startLine.startsWith("NOTIFY "))
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size() && message.headers.size() < 64; ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        message.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return message;
}

} // namespace velorin
