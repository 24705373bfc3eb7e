/*
 * Rewrites an XML reply as JSON text in one pass over a stream reader, with no document tree in
 * between. The entry function finds the root element, writes its name as the only member and hands
 * over to a recursive writer that shares the same reader. Each call of that writer starts on a
 * start tag and returns once it has read the matching end tag, so its caller goes on with the next
 * sibling.
 */
#include "fakes/subsonic/xml_as_json.h"

#include <QList>
#include <QPair>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>
#include <vector>

namespace velorin::test {

namespace {

// The attributes the API types as numbers.
constexpr QLatin1StringView kNumberKeys[]{
    QLatin1StringView("track"),      QLatin1StringView("year"),        QLatin1StringView("discNumber"),
    QLatin1StringView("size"),       QLatin1StringView("duration"),    QLatin1StringView("bitRate"),
    QLatin1StringView("playCount"),  QLatin1StringView("userRating"),  QLatin1StringView("songCount"),
    QLatin1StringView("albumCount"), QLatin1StringView("count"),       QLatin1StringView("code"),
    QLatin1StringView("folderCount"), QLatin1StringView("offset"),     QLatin1StringView("position"),
};

bool isNumberKey(QStringView key)
{
    return std::any_of(std::begin(kNumberKeys), std::end(kNumberKeys), [key](QLatin1StringView k) { return key == k; });
}

void appendString(QByteArray& out, QStringView text)
{
    // As UTF-8 bytes: only the quote, the backslash and control characters need escapes.
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char b : utf8) {
        // The bytes of a character outside ASCII are 0x80 and above; as a signed char they would
        // be negative and fall into the control branch below.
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

void appendTyped(QByteArray& out, QStringView key, QStringView text)
{
    // This holds for every key, so a title that reads "true" becomes a boolean too.
    if (text == QLatin1StringView("true") || text == QLatin1StringView("false")) {
        out += text.toLatin1();
        return;
    }
    if (isNumberKey(key)) {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        // Only text that comes back the same is written as a number: "7" is, while "007" reads as
        // 7 and stays a string, as does a value too big for 64 bits.
        if (ok && QString::number(number) == text) {
            out += QByteArray::number(number);
            return;
        }
    }
    appendString(out, text);
}

// The element the reader stands on, through its end, appended to `out` as JSON text. Each
// child is written straight into the text of its name's list, so no element is copied more
// than once on its way out.
void element(QXmlStreamReader& reader, bool listsBelow, QByteArray& out)
{
    out += '{';
    bool first = true;
    const auto key = [&](QStringView name) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, name);
        out += ':';
    };
    for (const QXmlStreamAttribute& attribute : reader.attributes()) {
        const QStringView name = attribute.qualifiedName();
        if (name == QLatin1StringView("xmlns") || name.startsWith(QLatin1StringView("xmlns:")))
            continue;
        key(name);
        appendTyped(out, name, attribute.value());
    }
    QString text;
    std::vector<std::pair<QString, QByteArray>> lists; // by name, in the order the names first come
    // After a parse error atEnd() is true, so every open call leaves its loop and still writes its
    // closing brackets: broken XML gives a shortened but complete object.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement)
            break;
        if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
            text += reader.text();
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The name is a view into the reader's own data, so it has to be written or copied before
        // the recursive call moves the reader on.
        const QStringView name = reader.name();
        if (!listsBelow) {
            key(name);
            element(reader, true, out);
            continue;
        }
        // Children of one name need not stand together: a, b, a ends as "a":[{},{}],"b":[{}].
        auto list = std::find_if(lists.begin(), lists.end(), [&](const auto& entry) { return entry.first == name; });
        if (list == lists.end()) {
            lists.emplace_back(name.toString(), QByteArray("["));
            // Adding an entry may move the vector's storage, so the iterator is taken anew.
            list = lists.end() - 1;
        } else {
            list->second += ',';
        }
        element(reader, true, list->second);
    }
    for (const auto& [name, items] : lists) {
        key(name);
        out += items;
        out += ']';
    }
    // Text may arrive in several pieces, also around child elements; they are joined into one
    // "value", without the pieces that are only whitespace.
    if (!text.isEmpty()) {
        key(u"value");
        appendString(out, text);
    }
    out += '}';
}

} // namespace

QByteArray subsonicXmlAsJson(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    // Input without any element, empty input included, gives an empty object.
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return "{}";
    QByteArray out = "{";
    appendString(out, reader.name());
    out += ':';
    element(reader, false, out);
    return out + '}';
}

} // namespace velorin::test
