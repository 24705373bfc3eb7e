/*
 * Builds the replies of the Plex fakes from one element tree and checks the client's
 * identification headers. A fake fills the tree with set() and add(), then plexReply() picks the
 * format from the request's Accept header and writes the whole tree as XML or JSON. Both writers
 * walk the same attributes and children, so a test sees the same data in either form.
 */
#include "plex_element.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velorin::test {

namespace {

// Working byte by byte on UTF-8 is sound because the escaped characters are ASCII and no byte of a
// multi-byte sequence is. A newline becomes a character reference, since an XML parser would turn
// a raw one in an attribute into a space.
void appendEscaped(QByteArray& out, const QString& text)
{
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        default: out += c;
        }
    }
}

// Written by hand: a synchronisation pages through a hundred thousand tracks.
void writeXml(QByteArray& out, const PlexElement& element)
{
    out += '<';
    out += element.name.toUtf8();
    for (const auto& [key, value] : element.attributes) {
        out += ' ';
        out += key.toUtf8();
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (element.children.isEmpty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const PlexElement& child : element.children)
        writeXml(out, child);
    out += "</";
    out += element.name.toUtf8();
    out += '>';
}

// Items of a list share "Metadata" in Plex's JSON; the parts keep their own names.
QString jsonKeyOf(const PlexElement& element)
{
    if (element.name == QLatin1String("Track") || element.name == QLatin1String("Playlist"))
        return QStringLiteral("Metadata");
    // Only albums and artists move to "Metadata"; a genre or a folder stays under "Directory".
    if (element.name == QLatin1String("Directory")) {
        for (const auto& [key, value] : element.attributes)
            if (key == QLatin1String("type") && (value == QLatin1String("album") || value == QLatin1String("artist")))
                return QStringLiteral("Metadata");
    }
    return element.name;
}

QJsonObject jsonOf(const PlexElement& element)
{
    // Fifteen digits stay below 2^53, so a reader holding numbers as doubles loses nothing. A
    // duration of "180005" becomes a number, "10.0" stays text because of the dot, and the keys in
    // keepText stay text even when all digits, such as a title "1999".
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,15}$"));
    static const QStringList keepText{"key", "ratingKey", "parentRatingKey", "grandparentRatingKey", "title",
                                      "machineIdentifier", "version", "uuid", "id"};
    QJsonObject object;
    for (const auto& [key, value] : element.attributes)
        object.insert(key, number.match(value).hasMatch() && !keepText.contains(key) ? QJsonValue(value.toLongLong())
                                                                                      : QJsonValue(value));
    for (const PlexElement& child : element.children) {
        const QString key = jsonKeyOf(child);
        // value() returns a copy, so the grown array has to be inserted again. The first child of
        // a key starts from an empty array; without children the key is absent.
        QJsonArray list = object.value(key).toArray();
        list.append(jsonOf(child));
        object.insert(key, list);
    }
    return object;
}

} // namespace

PlexElement& PlexElement::set(const QString& key, const QString& value)
{
    // Appends without looking for an earlier value, so set each key once: XML would carry it
    // twice, JSON would keep the last.
    attributes.append({key, value});
    return *this;
}

PlexElement& PlexElement::set(const QString& key, qint64 value) { return set(key, QString::number(value)); }

PlexElement& PlexElement::add(PlexElement child)
{
    // Returns the parent, so chained calls add siblings, not nested elements.
    children.append(std::move(child));
    return *this;
}

QByteArray PlexElement::toXml() const
{
    QByteArray out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    writeXml(out, *this);
    return out;
}

QByteArray PlexElement::toJson() const
{
    return QJsonDocument(QJsonObject{{name, jsonOf(*this)}}).toJson(QJsonDocument::Compact);
}

FakeReply plexReply(const RecordedRequest& request, const PlexElement& root, int status)
{
    if (request.header("accept").contains("application/json"))
        return FakeReply::json(root.toJson(), status);
    return FakeReply::xml(root.toXml(), status);
}

QString PlexClientIdentity::mismatch(const RecordedRequest& request) const
{
    const QList<QPair<QByteArray, QString>> expected{
        {"X-Plex-Client-Identifier", clientIdentifier}, {"X-Plex-Platform", platform},
        {"X-Plex-Provides", provides},                  {"X-Plex-Product", product},
        {"X-Plex-Version", version},                    {"X-Plex-Device", device},
        {"X-Plex-Device-Name", deviceName},
    };
    QStringList wrong;
    for (const auto& [name, value] : expected)
        if (QString::fromUtf8(request.header(name)) != value)
            wrong << QString::fromLatin1(name) + QStringLiteral("=") + QString::fromUtf8(request.header(name));
    return wrong.join(QStringLiteral(", "));
}

} // namespace velorin::test
