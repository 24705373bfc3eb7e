#include "fakes/subsonic/xml_as_json.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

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

void appendString(QByteArray& out, QStringView text)
{
    // As UTF-8 bytes: only the quote, the backslash and control characters need escapes.
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char b : utf8) {
        const auto u = static_cast<unsigned char>(b);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 15];
        } else {
            out += char(u);
        }
    }
    out += '"';
}

void appendTyped(QByteArray& out, const QString& key, const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        out += text.toLatin1();
        return;
    }
    if (kNumberKeys.contains(key)) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok && QString::number(number) == text) {
            out += QByteArray::number(number);
            return;
        }
    }
    appendString(out, text);
}

// The element the reader stands on, through its end, as JSON text.
QByteArray element(QXmlStreamReader& reader, bool listsBelow)
{
    QByteArray out = "{";
    const auto key = [&](QStringView name) {
        if (out.size() > 1)
            out += ',';
        appendString(out, name);
        out += ':';
    };
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        const QString name = attribute.qualifiedName().toString();
        if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:")))
            continue;
        key(name);
        appendTyped(out, name, attribute.value().toString());
    }
    QString text;
    QList<QPair<QString, QByteArray>> lists; // by name, in the order the names first come
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            text += reader.text();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        const QByteArray child = element(reader, true);
        if (!listsBelow) {
            key(name);
            out += child;
            continue;
        }
        auto list = std::find_if(lists.begin(), lists.end(), [&](const auto& entry) { return entry.first == name; });
        if (list == lists.end()) {
            lists.append({name, "[" + child});
        } else {
            list->second += ',';
            list->second += child;
        }
    }
    for (const auto& [name, items] : lists) {
        key(name);
        out += items;
        out += ']';
    }
    if (!text.isEmpty()) {
        key(u"value");
        appendString(out, text);
    }
    return out + '}';
}

} // namespace

QByteArray subsonicXmlAsJson(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return "{}";
    QByteArray out = "{";
    appendString(out, reader.name());
    out += ':';
    out += element(reader, false);
    return out + '}';
}

} // namespace velorin::test
