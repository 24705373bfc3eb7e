/*
 * Decides whether a server's reply is a usable Subsonic answer and, when it is not, puts the
 * refusal into one common form. The XML and JSON envelope checks each return either a filled
 * response or a rejection, and both turn error codes into kinds through the same table. The XML
 * check reads just far enough to judge the envelope and keeps the bytes, so the content is parsed
 * later, on demand. The remaining functions share no state with these checks: they pull readable
 * error text out of HTML, XML, JSON or plain bodies and give none when the shape does not fit.
 */
#include "server/errors/answer_checks.h"

#include "model/invalid_utf8_marker.h"
#include "model/read_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace velorin {

namespace {

// The cap below is 64 of these pieces, and it is tested before each further piece is handed over.
constexpr qsizetype kEnvelopePiece = 16 * 1024;
// The most of a reply the check reads for its head (and for a failed envelope's error): an
// honest head is a few hundred bytes, and a hostile one is not held whole.
constexpr qsizetype kMaxEnvelopeHeadBytes = qsizetype(1) << 20;

// Drops a namespace prefix: "a:error" gives "error", and a name without a colon comes back whole.
// The result is a view into the argument, so it must not outlive that string; the callers here
// compare it within the same expression.
QStringView localName(const QString& qualified)
{
    const auto colon = qualified.indexOf(u':');
    return colon < 0 ? QStringView(qualified) : QStringView(qualified).mid(colon + 1);
}

ServerRejection parseRejection(const QString& message)
{
    return {MSErrorInfo(MSExceptionType::responseParseError), message};
}

// What came instead of a Subsonic reply: "Response parse error: HTTP 200, image/png, 5120 bytes".
ServerRejection notASubsonicReply(int status, const QString& contentType, const QByteArray& body)
{
    // The cut at 80 characters keeps a long header from swamping the message.
    const QString type = contentType.trimmed().isEmpty() ? QStringLiteral("no content type") : contentType.trimmed().left(80);
    return parseRejection(QStringLiteral("%1: HTTP %2, %3, %4 bytes")
                              .arg(msExceptionMessage(MSExceptionType::responseParseError))
                              .arg(status)
                              .arg(type)
                              .arg(body.size()));
}

} // namespace

// Codes are compared as exact text, so "40" finds its kind while "040" falls through and becomes
// "SU_040".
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

std::optional<XmlNode> SubsonicResponse::body() const
{
    if (!hasBody || isJson)
        return std::nullopt;
    // The check kept only the bytes, so each call parses the whole document again; a caller that
    // needs the tree more than once should hold on to it.
    const XmlNode root = parseXmlDocument(document);
    const auto children = childElements(root);
    if (children.empty())
        return std::nullopt;
    return *children.begin();
}

std::variant<SubsonicResponse, ServerRejection> checkSubsonicEnvelope(const QString& contentType,
                                                                       const QByteArray& body, int status)
{
    // A substring test, so parameters after the type, as in "text/xml; charset=utf-8", do no harm.
    if (!contentType.contains(QLatin1String("application/xml")) && !contentType.contains(QLatin1String("text/xml")))
        return notASubsonicReply(status, contentType, body);

    // A good envelope is known by its head: the reader is handed the reply a piece at a time, so
    // the rest of a large page is neither marked nor read here (the page's reader does that).
    InvalidUtf8Marker marked(body);
    QXmlStreamReader reader(marked.next(kEnvelopePiece));
    // Counts what was asked for, not what came: a body of 500 bytes still counts as 16384. That is
    // why the cap is always tested together with marked.atEnd().
    qsizetype read = kEnvelopePiece;
    // Running out of input is the one reader error that can be mended: adding data lets the reader
    // carry on with the same token. Any other error, the end of the body or the cap hands the
    // token back as it is, Invalid included, and the loops below then stop.
    const auto readNext = [&] {
        for (;;) {
            const auto token = reader.readNext();
            if (token != QXmlStreamReader::Invalid || reader.error() != QXmlStreamReader::PrematureEndOfDocumentError
                || marked.atEnd() || read >= kMaxEnvelopeHeadBytes)
                return token;
            reader.addData(marked.next(kEnvelopePiece));
            read += kEnvelopePiece;
        }
    };
    const auto malformed = [&] {
        // Must come before the reader's own text, which at the cap would speak of a document that
        // ended too early although more of the body is left.
        if (read >= kMaxEnvelopeHeadBytes && !marked.atEnd())
            return parseRejection(QStringLiteral("Malformed XML: no envelope head within %1 bytes").arg(kMaxEnvelopeHeadBytes));
        return parseRejection(QStringLiteral("Malformed XML: ") + reader.errorString());
    };
    // Steps over whatever may precede the root, such as the XML declaration and comments.
    while (!reader.atEnd() && readNext() != QXmlStreamReader::StartElement) {
    }
    if (reader.hasError())
        return malformed();
    if (reader.tokenType() != QXmlStreamReader::StartElement)
        return parseRejection(QStringLiteral("XML document has no root element"));
    // Well-formed XML with another root is reported by status, type and size, not as malformed.
    if (localName(reader.qualifiedName().toString()) != QLatin1String("subsonic-response"))
        return notASubsonicReply(status, contentType, body);

    // Taken while the reader stands on the root, since the next token replaces its attributes.
    const QXmlStreamAttributes root = reader.attributes();
    // An attribute that is present but empty counts as found. So serverVersion="" ends the
    // fallback chain below with an empty version, and only a missing one moves on to the next
    // name.
    const auto attribute = [&](QLatin1String name) -> std::optional<QString> {
        return root.hasAttribute(name) ? std::optional(root.value(name).toString()) : std::nullopt;
    };
    SubsonicResponse response;
    response.type = attribute(QLatin1String("type"));
    response.serverVersion = attribute(QLatin1String("serverVersion"))
                                 .value_or(attribute(QLatin1String("MusicTagVersion"))
                                               .value_or(attribute(QLatin1String("version")).value_or(QString())));
    response.openSubsonic = attribute(QLatin1String("openSubsonic")) == QStringLiteral("true");
    response.document = body;
    const bool ok = attribute(QLatin1String("status")) == QStringLiteral("ok");

    // A good envelope is read to its first child; a failed one, a short answer, through to the
    // end for its error element.
    std::optional<QXmlStreamAttributes> error;
    // Depth of open elements, the root being 1. For a root holding one error element it runs 1, 2,
    // 1, 0, and a start tag seen at depth 1 is a direct child of the root.
    int open = 1;
    while (open > 0 && !reader.atEnd()) {
        const auto token = readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (open == 1) {
                response.hasBody = true;
                // Leaves before the child is read, so a long page costs no more than its head.
                if (ok)
                    return response;
                // Only the first error directly under the root counts; one nested deeper is
                // ignored.
                if (!error && localName(reader.qualifiedName().toString()) == QLatin1String("error"))
                    error = reader.attributes();
            }
            ++open;
        } else if (token == QXmlStreamReader::EndElement) {
            --open;
        }
    }
    if (reader.hasError())
        return malformed();
    // A status other than "ok" without an error element is still passed on as a response, so a
    // rejection here always rests on an error element.
    if (ok || !error)
        return response;
    return ServerRejection{subsonicErrorInfo(error->value(QLatin1String("code")).toString()),
                           error->value(QLatin1String("message")).toString()};
}

namespace {

// Accepts the code as a number or as text, so 40 and "40" find the same table entry. A missing
// code gives empty text.
QString jsonCodeText(const QJsonValue& code)
{
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toString();
}

// The keys every JSON envelope has; any other member is what the answer holds.
bool isEnvelopeHeadKey(QStringView key)
{
    return key == QLatin1String("status") || key == QLatin1String("version") || key == QLatin1String("type")
        || key == QLatin1String("serverVersion") || key == QLatin1String("openSubsonic")
        || key == QLatin1String("error");
}

} // namespace

std::optional<ServerRejection> subsonicJsonFailure(const QJsonObject& envelope)
{
    // Only the exact word "failed" rejects; a missing or different status passes.
    if (envelope.value(QLatin1String("status")).toString() != QLatin1String("failed"))
        return std::nullopt;
    const QJsonObject fields = envelope.value(QLatin1String("error")).toObject();
    return ServerRejection{subsonicErrorInfo(jsonCodeText(fields.value(QLatin1String("code")))),
                           fields.value(QLatin1String("message")).toString()};
}

std::variant<SubsonicResponse, ServerRejection> checkSubsonicJsonEnvelope(const QString& contentType,
                                                                           const QByteArray& body,
                                                                           const std::optional<QJsonValue>& parsed,
                                                                           int status)
{
    const QString parseMessage = msExceptionMessage(MSExceptionType::responseParseError);
    if (!contentType.contains(QLatin1String("application/json")))
        return notASubsonicReply(status, contentType, body);

    QJsonObject document;
    // Anything but an object in `parsed` is ignored and the body is read here, which also yields
    // the precise parse message.
    if (parsed && parsed->isObject()) {
        document = parsed->toObject();
    } else {
        if (body.trimmed().isEmpty())
            return parseRejection(QStringLiteral("JSON document has no root object"));
        QJsonParseError error;
        const QJsonDocument read = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            return parseRejection(QStringLiteral("Malformed JSON: ") + error.errorString());
        if (!read.isObject())
            return parseRejection(parseMessage);
        document = read.object();
    }
    const QJsonValue root = document.value(QLatin1String("subsonic-response"));
    if (!root.isObject())
        return notASubsonicReply(status, contentType, body);

    SubsonicResponse response;
    response.isJson = true;
    response.json = root.toObject();
    response.document = body;
    // Only strings count: a version given as a number is treated as missing and the next key is
    // tried.
    const auto text = [&](QLatin1String key) -> std::optional<QString> {
        const QJsonValue value = response.json.value(key);
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    };
    response.type = text(QLatin1String("type"));
    response.serverVersion = text(QLatin1String("serverVersion"))
                                 .value_or(text(QLatin1String("MusicTagVersion"))
                                               .value_or(text(QLatin1String("version")).value_or(QString())));
    // Needs a JSON true; the string "true" reads as false here, unlike in the XML check.
    response.openSubsonic = response.json.value(QLatin1String("openSubsonic")).toBool();
    // Stops at the first key outside the head: "status" and "version" alone leave it false, an
    // added "album" makes it true.
    for (auto it = response.json.constBegin(); it != response.json.constEnd() && !response.hasBody; ++it)
        response.hasBody = !isEnvelopeHeadKey(it.key());
    if (auto failure = subsonicJsonFailure(response.json))
        return *failure;
    return response;
}

std::optional<QString> htmlErrorMessage(const QString& text)
{
    if (!text.startsWith(u'<') || !text.endsWith(u'>'))
        return std::nullopt;
    // The back reference makes the closing tag match the opening one, and the lazy middle stops at
    // the first such close. "<html><h1>Bad Gateway</h1></html>" gives "Bad Gateway". An opening
    // tag with attributes does not match.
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
    // A body that cannot be parsed just means this is not the answer looked for, so the error
    // stays inside.
    try {
        root = parseXmlDocument(text.toUtf8());
    } catch (const ReadError&) {
        return std::nullopt;
    }
    for (const XmlNode& child : childElements(root)) {
        // A missing message still gives an empty string, not none, so the caller can tell that the
        // code was found.
        if (child.name == QLatin1String("error") && child.attribute(u"code") == QStringLiteral("1029"))
            return child.attribute(u"message").value_or(QString());
    }
    return std::nullopt;
}

std::optional<QString> jsonErrorEntry(const QByteArray& body)
{
    const auto document = QJsonDocument::fromJson(body);
    // A body that fails to parse gives a null document, which ends here too.
    if (!document.isObject())
        return std::nullopt;
    const auto entry = document.object().value(QLatin1String("error"));
    if (entry.isUndefined() || entry.isNull())
        return std::nullopt;
    if (entry.isString())
        return entry.toString();
    // Nested values come back as one line of JSON: an error of {"code": 5} gives {"code":5}.
    if (entry.isObject() || entry.isArray())
        return QString::fromUtf8(QJsonDocument::fromVariant(entry.toVariant()).toJson(QJsonDocument::Compact));
    // Numbers and booleans are left: 404 gives "404".
    return entry.toVariant().toString();
}

std::optional<QString> refusalWords(const QByteArray& body)
{
    constexpr int kLongest = 200;
    const QByteArray trimmed = body.trimmed();
    // Every path below ends in this filter, so a caller gets either one non-empty line of at most
    // 200 characters or none; longer text is refused, not cut.
    const auto fit = [](QString text) -> std::optional<QString> {
        text = text.trimmed();
        if (text.isEmpty() || text.size() > kLongest || text.contains(QLatin1Char('\n')))
            return std::nullopt;
        return text;
    };
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith('{')) {
        // A body that does not parse gives an empty object and so ends as none; it is never shown
        // as plain text.
        const QJsonObject object = QJsonDocument::fromJson(trimmed).object();
        // A string here settles the matter: when it does not fit, "errors" is not tried.
        if (const QJsonValue error = object.value(QLatin1String("error")); error.isString())
            return fit(error.toString());
        // On a missing or empty array first() gives an undefined value, which the object test
        // below turns into none.
        const QJsonValue first = object.value(QLatin1String("errors")).toArray().first();
        return first.isObject() ? fit(first.toObject().value(QLatin1String("message")).toString()) : std::nullopt;
    }
    if (trimmed.startsWith('<')) {
        QXmlStreamReader xml(trimmed);
        // A syntax error also ends the loop, so an <error> before the broken spot is still found.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("error"))
                return fit(xml.attributes().value(QLatin1String("message")).toString());
        }
        return std::nullopt;
    }
    return fit(QString::fromUtf8(trimmed));
}

} // namespace velorin
