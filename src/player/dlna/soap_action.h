#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace velorin {

inline const QString kAvTransport = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
inline const QString kRenderingControl = QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");
inline constexpr qint64 kMaxSoapReplyBytes = 64 * 1024;

using SoapArguments = QList<QPair<QString, QString>>;

// The SOAP envelope of one UPnP action; argument values are escaped.
QByteArray soapEnvelope(const QString& serviceType, const QString& action, const SoapArguments& arguments);
// The text of the first element of that local name in a SOAP reply; none when absent or when
// the reply is malformed or carries a DTD.
std::optional<QString> soapReplyValue(const QByteArray& reply, const QString& name);

// Posts one action; the reply's body, or none on a failure (logged with the action's name).
QCoro::Task<std::optional<QByteArray>> callSoapAction(QNetworkAccessManager& http, QUrl control, QString serviceType,
                                                      QString action, SoapArguments arguments, int timeoutMs = 5000);

// "H:MM:SS" (fractions ignored) to milliseconds; none when it is not a time.
std::optional<qint64> parseUpnpTime(const QString& text);
QString formatUpnpTime(qint64 ms);

} // namespace velorin
