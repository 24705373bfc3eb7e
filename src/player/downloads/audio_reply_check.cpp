/*
 * Tells a server's text reply from audio data and extracts a short message from it. Content type
 * and first character give the quick verdicts; readsAsText() combines them and otherwise examines
 * the whole body. serverMessageOf() works separately: it picks the XML or JSON search by the first
 * character and falls back to the plain text when that finds nothing.
 */
#include "player/downloads/audio_reply_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace velorin {

namespace {

constexpr qsizetype kMaxMessageChars = 200;

// Whitespace is collapsed before measuring, so line breaks and runs of blanks don't use up the
// limit. A text of 250 characters becomes 199 plus the ellipsis, 200 in all.
QString oneLine(QString text)
{
    text = text.simplified();
    if (text.size() > kMaxMessageChars)
        text = text.left(kMaxMessageChars - 1) + QChar(0x2026);
    return text;
}

// Looks at "message" attributes, not element text. One on an "error" element wins at once;
// otherwise the first non-empty one elsewhere is used. Malformed XML ends the loop but keeps what
// was found before the fault.
QString xmlMessage(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    QString anyMessage;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString message = xml.attributes().value(QLatin1String("message")).toString();
        if (xml.name() == QLatin1String("error") && !message.isEmpty())
            return message;
        if (anyMessage.isEmpty())
            anyMessage = message;
    }
    return anyMessage;
}

// Depth-first search in which an object's own fields go before nested values. If "error" holds an
// object with the message "Busy", the key loop skips it as not a string and the recursion then
// finds "Busy". The depth limit bounds the recursion on deeply nested replies.
QString jsonMessage(const QJsonValue& value, int depth = 0)
{
    if (depth > 8)
        return {};
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            if (const QString found = jsonMessage(item, depth + 1); !found.isEmpty())
                return found;
        return {};
    }
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const char* key : {"message", "Message", "detail", "error", "title"}) {
        const QJsonValue field = object.value(QLatin1String(key));
        if (field.isString() && !field.toString().trimmed().isEmpty())
            return field.toString();
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (const QString found = jsonMessage(it.value(), depth + 1); !found.isEmpty())
            return found;
    return {};
}

} // namespace

bool isNonAudioContentType(const QByteArray& contentType)
{
    // Parameters are cut off and case is ignored: "Text/HTML; charset=utf-8" is compared as
    // "text/html". A missing type proves nothing and gives false.
    const QByteArray type = contentType.left(contentType.indexOf(';') < 0 ? contentType.size() : contentType.indexOf(';'))
                                .trimmed()
                                .toLower();
    if (type.isEmpty())
        return false;
    return type.startsWith("text/") || type.startsWith("image/") || type.endsWith("/json") || type.endsWith("/xml")
        || type.endsWith("+json") || type.endsWith("+xml") || type == "application/javascript";
}

std::optional<bool> startsLikeTextDocument(const QByteArray& head)
{
    qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    // Only blanks so far: the answer is open until more bytes come.
    if (at >= head.size())
        return std::nullopt;
    const char first = head[at];
    return first == '<' || first == '{' || first == '[';
}

bool readsAsText(const QByteArray& contentType, const QByteArray& body)
{
    // Compared with an explicit true, so both "no" and "not known yet" go on to the byte check.
    if (isNonAudioContentType(contentType) || startsLikeTextDocument(body) == std::optional<bool>(true))
        return true;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // for control characters, failing all non-ASCII text.
    for (const char c : body)
        if ((uchar(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return false;
    // stateful: a character cut at the end of what was kept waits in the decoder, no fault
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works lazily; converting to a QString is what runs it, and hasError() means
    // nothing before that.
    const QString text = utf8(body);
    return !utf8.hasError();
}

QString serverMessageOf(const QByteArray& body)
{
    const QByteArray trimmed = body.trimmed();
    QString message;
    if (trimmed.startsWith('<'))
        message = xmlMessage(trimmed);
    else if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonDocument json = QJsonDocument::fromJson(trimmed);
        // JSON that fails to parse is neither object nor array, so the message stays empty and the
        // plain text below is used.
        message = json.isObject() ? jsonMessage(json.object()) : json.isArray() ? jsonMessage(json.array()) : QString();
    }
    if (message.isEmpty()) {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        // Cut before the tags are removed, so a huge body costs little; oneLine() shortens the
        // rest.
        message = QString::fromUtf8(trimmed.left(4096)).remove(tags);
    }
    return oneLine(message);
}

} // namespace velorin
