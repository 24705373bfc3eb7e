#include "server/http/http_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velorin {

QString HttpResponse::text() const
{
    if (isText())
        return data.toString();
    return QString::fromUtf8(body);
}

QJsonValue HttpResponse::json() const
{
    if (data.metaType() == QMetaType::fromType<QJsonValue>())
        return data.value<QJsonValue>();
    return QJsonValue(QJsonValue::Undefined);
}

QVariant decodeResponseBody(const QByteArray& body, ResponseType type)
{
    switch (type) {
    case ResponseType::bytes:
        return body;
    case ResponseType::text:
        return QString::fromUtf8(body);
    case ResponseType::json: {
        if (body.trimmed().isEmpty())
            return {};
        // a bare JSON scalar is valid too, so wrap it to let QJsonDocument read any value
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
            return QString::fromUtf8(body);
        return QVariant::fromValue(doc.array().at(0));
    }
    }
    return {};
}

} // namespace velorin
