#include "server/http/http_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
        qsizetype first = 0;
        while (first < body.size() && QChar::isSpace(uchar(body[first])))
            ++first;
        if (first == body.size())
            return {};
        QJsonParseError error;
        // An object or array is read as it is (no copy of a large body); a bare JSON scalar is
        // valid too, so that one is wrapped to let QJsonDocument read it.
        if (body[first] == '{' || body[first] == '[') {
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError)
                return QString::fromUtf8(body);
            return doc.isObject() ? QVariant::fromValue(QJsonValue(doc.object())) : QVariant::fromValue(QJsonValue(doc.array()));
        }
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
            return QString::fromUtf8(body);
        return QVariant::fromValue(doc.array().at(0));
    }
    }
    return {};
}

} // namespace velorin
