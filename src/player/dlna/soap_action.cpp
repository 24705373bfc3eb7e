#include "player/dlna/soap_action.h"

#include "base/logging.h"
#include "base/secret_mask.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QXmlStreamReader>

#include <memory>

namespace velorin {

QByteArray soapEnvelope(const QString& serviceType, const QString& action, const SoapArguments& arguments)
{
    QString body;
    body += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>");
    body += QStringLiteral("<u:") + action + QStringLiteral(" xmlns:u=\"") + serviceType.toHtmlEscaped() + QStringLiteral("\">");
    for (const auto& [name, value] : arguments)
        body += QLatin1Char('<') + name + QLatin1Char('>') + value.toHtmlEscaped() + QStringLiteral("</") + name + QLatin1Char('>');
    body += QStringLiteral("</u:") + action + QStringLiteral("></s:Body></s:Envelope>");
    return body.toUtf8();
}

std::optional<QString> soapReplyValue(const QByteArray& reply, const QString& name)
{
    if (reply.size() > kMaxSoapReplyBytes)
        return std::nullopt;
    QXmlStreamReader reader(reply);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> callSoapAction(QNetworkAccessManager& http, QUrl control, QString serviceType,
                                                      QString action, SoapArguments arguments, int timeoutMs)
{
    QNetworkRequest request(control);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=\"utf-8\""));
    request.setRawHeader("SOAPACTION", ('"' + serviceType + QLatin1Char('#') + action + '"').toUtf8());
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(http.post(request, soapEnvelope(serviceType, action, arguments)),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    QNetworkReply* raw = reply.get();
    QByteArray body;
    bool tooLarge = false;
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, &body, &tooLarge] {
        body += raw->readAll();
        if (body.size() > kMaxSoapReplyBytes) {
            tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished();
    if (!tooLarge)
        body += raw->readAll();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || raw->error() != QNetworkReply::NoError || status != 200) {
        logWarning(QStringLiteral("[dlna]") + action + QStringLiteral(" 失败：")
                   + (tooLarge ? QStringLiteral("reply too large") : maskSecrets(raw->errorString())));
        co_return std::nullopt;
    }
    co_return body;
}

std::optional<qint64> parseUpnpTime(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const qint64 h = parts[0].toLongLong(&okH);
    const qint64 m = parts[1].toLongLong(&okM);
    const double s = parts[2].toDouble(&okS);
    if (!okH || !okM || !okS || h < 0 || m < 0 || m > 59 || s < 0 || s >= 60)
        return std::nullopt;
    return (h * 3600 + m * 60) * 1000 + qint64(s * 1000);
}

QString formatUpnpTime(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 total = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace velorin
