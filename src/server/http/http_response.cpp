#include "server/http/http_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace velorin {

bool HttpResponse::isText() const
{
    return data.typeId() == QMetaType::QString
        || (data.typeId() == QMetaType::QByteArray && request.responseType != ResponseType::bytes);
}

QString HttpResponse::text() const
{
    if (data.typeId() == QMetaType::QString)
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
        // A body that is no JSON stays text: the bytes themselves (shared, not copied), which
        // text() decodes when asked. An XML page or an HTML error is never decoded whole here.
        const QVariant asText = QVariant::fromValue(body);
        QJsonParseError error;
        // An object or array is read as it is (no copy of a large body); a bare JSON scalar is
        // valid too, so that one is wrapped to let QJsonDocument read it.
        const char start = body[first];
        if (start == '{' || start == '[') {
            const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
            if (error.error != QJsonParseError::NoError)
                return asText;
            return doc.isObject() ? QVariant::fromValue(QJsonValue(doc.object())) : QVariant::fromValue(QJsonValue(doc.array()));
        }
        if (!(start == '"' || start == '-' || (start >= '0' && start <= '9') || start == 't' || start == 'f' || start == 'n'))
            return asText;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
            return asText;
        return QVariant::fromValue(doc.array().at(0));
    }
    }
    return {};
}

} // namespace velorin
