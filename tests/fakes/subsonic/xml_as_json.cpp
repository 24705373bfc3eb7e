#include "fakes/subsonic/xml_as_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QXmlStreamReader>

namespace velorin::test {

namespace {

// The attributes the API types as numbers.
const QSet<QString> kNumberKeys{
    QStringLiteral("track"),      QStringLiteral("year"),         QStringLiteral("discNumber"),
    QStringLiteral("size"),       QStringLiteral("duration"),     QStringLiteral("bitRate"),
    QStringLiteral("playCount"),  QStringLiteral("userRating"),   QStringLiteral("songCount"),
    QStringLiteral("albumCount"), QStringLiteral("count"),        QStringLiteral("code"),
    QStringLiteral("folderCount"), QStringLiteral("offset"),      QStringLiteral("position"),
};

QJsonValue typed(const QString& key, const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    if (kNumberKeys.contains(key)) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok && QString::number(number) == text)
            return number;
    }
    return text;
}

// The element the reader stands on, through its end.
QJsonObject element(QXmlStreamReader& reader, bool listsBelow)
{
    QJsonObject object;
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        const QString key = attribute.qualifiedName().toString();
        if (key == QLatin1String("xmlns") || key.startsWith(QLatin1String("xmlns:")))
            continue;
        object.insert(key, typed(key, attribute.value().toString()));
    }
    QString text;
    QHash<QString, QJsonArray> lists;
    QStringList order;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            text += reader.text();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        const QJsonObject child = element(reader, true);
        if (!listsBelow) {
            object.insert(name, child);
            continue;
        }
        if (!lists.contains(name))
            order << name;
        lists[name].append(child);
    }
    for (const QString& name : order)
        object.insert(name, lists.value(name));
    if (!text.isEmpty())
        object.insert(QStringLiteral("value"), text);
    return object;
}

} // namespace

QByteArray subsonicXmlAsJson(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return "{}";
    const QString root = reader.name().toString();
    const QJsonObject body = element(reader, false);
    return QJsonDocument(QJsonObject{{root, body}}).toJson(QJsonDocument::Compact);
}

} // namespace velorin::test
