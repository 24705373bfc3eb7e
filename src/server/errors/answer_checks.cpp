#include "server/errors/answer_checks.h"

#include "model/read_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velorin {

namespace {

QStringView localName(const QString& qualified)
{
    const auto colon = qualified.indexOf(u':');
    return colon < 0 ? QStringView(qualified) : QStringView(qualified).mid(colon + 1);
}

ServerRejection parseRejection(const QString& message)
{
    return {MSErrorInfo(MSExceptionType::responseParseError), message};
}

} // namespace

MSErrorInfo subsonicErrorInfo(const QString& code)
{
    static const QList<QPair<QString, MSExceptionType>> kCodes{
        {QStringLiteral("10"), MSExceptionType::missingParameter},
        {QStringLiteral("20"), MSExceptionType::clientVersionTooLow},
        {QStringLiteral("30"), MSExceptionType::serverVersionTooLow},
        {QStringLiteral("40"), MSExceptionType::invalidUsernameOrPassword},
        {QStringLiteral("41"), MSExceptionType::unsupportedAuthenticationMethod},
        {QStringLiteral("50"), MSExceptionType::insufficientPermissions},
        {QStringLiteral("60"), MSExceptionType::trialExpired},
    };
    for (const auto& [known, type] : kCodes)
        if (code == known)
            return MSErrorInfo(type);
    return MSErrorInfo(MSExceptionType::serverError, QStringLiteral("SU_") + code);
}

std::variant<SubsonicResponse, ServerRejection> checkSubsonicEnvelope(const QString& contentType,
                                                                       const QByteArray& body)
{
    const QString parseMessage = msExceptionMessage(MSExceptionType::responseParseError);
    if (!contentType.contains(QLatin1String("application/xml")) && !contentType.contains(QLatin1String("text/xml")))
        return parseRejection(parseMessage);

    XmlNode root;
    try {
        root = parseXmlDocument(body);
    } catch (const ReadError& error) {
        return parseRejection(error.message());
    }
    if (localName(root.name) != QLatin1String("subsonic-response"))
        return parseRejection(parseMessage);

    const XmlNode* errorElement = nullptr;
    for (const XmlNode& child : childElements(root)) {
        if (localName(child.name) == QLatin1String("error")) {
            errorElement = &child;
            break;
        }
    }
    if (root.attribute(u"status") == QStringLiteral("ok") || !errorElement) {
        SubsonicResponse response;
        response.type = root.attribute(u"type");
        response.serverVersion = root.attribute(u"serverVersion")
                                     .value_or(root.attribute(u"MusicTagVersion")
                                                   .value_or(root.attribute(u"version").value_or(QString())));
        const auto children = childElements(root);
        if (!children.empty())
            response.body = *children.begin();
        return response;
    }
    return ServerRejection{subsonicErrorInfo(errorElement->attribute(u"code").value_or(QString())),
                           errorElement->attribute(u"message").value_or(QString())};
}

std::optional<QString> htmlErrorMessage(const QString& text)
{
    if (!text.startsWith(u'<') || !text.endsWith(u'>'))
        return std::nullopt;
    static const QRegularExpression kHeading(QStringLiteral("<(h\\d|p)>(.*?)</\\1>"));
    const auto match = kHeading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

std::optional<QString> plexTwoFactorMessage(int status, const QString& text)
{
    if (status != 401 || !text.startsWith(QLatin1String("<?xml")))
        return std::nullopt;
    XmlNode root;
    try {
        root = parseXmlDocument(text.toUtf8());
    } catch (const ReadError&) {
        return std::nullopt;
    }
    for (const XmlNode& child : childElements(root)) {
        if (child.name == QLatin1String("error") && child.attribute(u"code") == QStringLiteral("1029"))
            return child.attribute(u"message").value_or(QString());
    }
    return std::nullopt;
}

std::optional<QString> jsonErrorEntry(const QByteArray& body)
{
    const auto document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const auto entry = document.object().value(QLatin1String("error"));
    if (entry.isUndefined() || entry.isNull())
        return std::nullopt;
    if (entry.isString())
        return entry.toString();
    if (entry.isObject() || entry.isArray())
        return QString::fromUtf8(QJsonDocument::fromVariant(entry.toVariant()).toJson(QJsonDocument::Compact));
    return entry.toVariant().toString();
}

} // namespace velorin
