/*
 * Answers Subsonic API calls for tests from replies and payloads scripted per endpoint. A request
 * goes through handle to xmlReply, which checks its form, login and key order, and then looks for
 * an answer: a complete scripted reply, a strict-mode answer, and last a payload, trimmed to the
 * requested count and wrapped by envelope. Back in handle the reply gains its date, a gate if one
 * is set, and the JSON form if asked for. Client mistakes and replies that break the schema gather
 * in m_problems, while the client still gets an answer. An endpoint has to be scripted before the
 * request that needs it.
 */
#include "fakes/subsonic/fake_subsonic_server.h"

#include "fakes/subsonic/query_pattern.h"
#include "fakes/subsonic/xml_as_json.h"
#include "server/http/http_date.h"
#include "server/http/http_headers.h"
#include "support/subsonic_api_definition.h"
#include "support/xml_schema.h"

#include <algorithm>
#include <limits>

#include <QCryptographicHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace velorin::test {

namespace {

// The keys of the two login forms in the order they must be sent; xmlReply hands both to the order
// check, and "@auth" in a key pattern marks their place.
const QStringList kTokenForm{QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("c"), QStringLiteral("s"),
                             QStringLiteral("t")};
const QStringList kPasswordForm{QStringLiteral("u"), QStringLiteral("v"), QStringLiteral("c"), QStringLiteral("p")};

// Cuts the prefix by length without looking at it, so the result means something only for paths
// under "/rest/". "/rest/ping.view" and "/rest/ping" both give "ping", so both spellings share one
// script.
QString endpointOf(const QString& path)
{
    QString name = path.mid(QStringLiteral("/rest/").size());
    if (name.endsWith(QLatin1String(".view")))
        name.chop(5);
    return name;
}

// Double quotes are escaped too, which lets the result stand inside a quoted attribute.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// The getAlbumList2 types of the published API.
const QStringList kListTypes{QStringLiteral("random"),       QStringLiteral("newest"),
                             QStringLiteral("highest"),      QStringLiteral("frequent"),
                             QStringLiteral("recent"),       QStringLiteral("alphabeticalByName"),
                             QStringLiteral("alphabeticalByArtist"), QStringLiteral("starred"),
                             QStringLiteral("byYear"),       QStringLiteral("byGenre")};

// Writes each non-ASCII character as a decimal reference: "é" becomes "&#233;". Going through
// UCS-4 keeps a character outside the basic plane as one reference instead of two surrogate
// halves, which XML forbids. ASCII passes unchanged, so the markup survives.
QByteArray withCharacterReferences(const QByteArray& utf8)
{
    QByteArray out;
    for (const char32_t code : QString::fromUtf8(utf8).toUcs4()) {
        if (code < 0x80)
            out.append(char(code));
        else
            out += "&#" + QByteArray::number(quint32(code)) + ";";
    }
    return out;
}

// How many children of each name a list reply may hold: the request's own count (or the API's
// default when it sent none), never more than the API's maximum. A server answers no more than it
// was asked for, whatever the test scripted.
struct ListLimit {
    const char* child;
    const char* parameter;
    // Used when the parameter is absent or is not a number.
    int byDefault;
    // The largest int stands for no upper bound.
    int maximum;
};

// An endpoint that is not in the table gives an empty list, and its payload then goes out
// untouched. The three limits of search3 apply separately.
QList<ListLimit> listLimitsOf(const QString& endpoint)
{
    static const QHash<QString, QList<ListLimit>> kLimits{
        {QStringLiteral("getTopSongs"), {{"song", "count", 50, std::numeric_limits<int>::max()}}},
        {QStringLiteral("getSimilarSongs"), {{"song", "count", 50, std::numeric_limits<int>::max()}}},
        {QStringLiteral("getSongsByGenre"), {{"song", "count", 10, 500}}},
        {QStringLiteral("getRandomSongs"), {{"song", "size", 10, 500}}},
        {QStringLiteral("getAlbumList2"), {{"album", "size", 10, 500}}},
        {QStringLiteral("search3"),
         {{"artist", "artistCount", 20, std::numeric_limits<int>::max()},
          {"album", "albumCount", 20, std::numeric_limits<int>::max()},
          {"song", "songCount", 20, std::numeric_limits<int>::max()}}},
    };
    return kLimits.value(endpoint);
}

// The payload with no more children of each limited name than the request allows.
QByteArray withinListLimits(const QString& endpoint, const RecordedRequest& request, const QByteArray& payload)
{
    // Copies the payload token by token from a reader to a writer and leaves out the surplus
    // children. An empty payload returns early because a reader would report it as an error.
    const QList<ListLimit> limits = listLimitsOf(endpoint);
    if (limits.isEmpty() || payload.isEmpty())
        return payload;
    QHash<QString, int> allowed;
    for (const ListLimit& limit : limits) {
        const QString parameter = QString::fromLatin1(limit.parameter);
        bool ok = false;
        const int asked = request.query(parameter).toInt(&ok);
        // For getRandomSongs, size=3 allows 3 songs, size=900 is cut to 500, size=-1 becomes 0,
        // and a missing or unreadable size gives 10.
        allowed.insert(QString::fromLatin1(limit.child),
                       std::clamp(request.hasQuery(parameter) && ok ? asked : limit.byDefault, 0, limit.maximum));
    }
    QXmlStreamReader reader(payload);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    QHash<QString, int> kept;
    int depth = 0;
    int skipping = 0;  // depth of the element being left out, 0 when none
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Counted inside skipped elements as well; otherwise the end of the skipped element
            // could not be told from the end of one nested in it.
            ++depth;
            if (skipping)
                break;
            const QString name = reader.name().toString();
            // Depth 2 means a direct child of the payload's root, so songs nested deeper do not
            // use up the limit. The count rises after the comparison: with a limit of 2 the first
            // two children see 0 and 1 and pass, and the third sees 2 and is skipped.
            if (depth == 2 && allowed.contains(name) && kept[name]++ >= allowed.value(name)) {
                skipping = depth;
                break;
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            writer.writeAttributes(reader.attributes());
            break;
        }
        // The depth is lowered only after the comparison, so it still equals the value noted at
        // the matching start tag. The end tag of a skipped element is itself left out, and copying
        // resumes with the next token.
        case QXmlStreamReader::EndElement:
            if (!skipping)
                writer.writeEndElement();
            else if (skipping == depth)
                skipping = 0;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!skipping)
                writer.writeCharacters(reader.text().toString());
            break;
        // Other tokens, such as comments and the XML declaration, are dropped; envelope writes its
        // own declaration.
        default:
            break;
        }
    }
    // A payload the test spoilt on purpose goes out as it was.
    return reader.hasError() ? payload : out;
}

} // namespace

FakeSubsonicServer::FakeSubsonicServer(QString username, QString password, QString clientName)
    : m_username(std::move(username)), m_password(std::move(password)), m_clientName(std::move(clientName))
{
    // The handler captures this, so the object must stay at its address for as long as requests
    // can arrive.
    m_http.setDefaultHandler([this](const RecordedRequest& request) { return handle(request); });
}

QString FakeSubsonicServer::baseUrl() const { return m_http.baseUrl() + QLatin1Char('/'); }

// A later call for the same endpoint replaces the earlier payload. The payload is the inner
// element alone; the envelope is added for each request.
void FakeSubsonicServer::answer(const QString& endpoint, const QByteArray& payloadXml)
{
    m_payloads.insert(endpoint, [payloadXml](const RecordedRequest&) { return payloadXml; });
}

// The handler runs for each request that gets as far as the payloads, so it can answer by the
// query or change its answer from call to call.
void FakeSubsonicServer::answer(const QString& endpoint, PayloadHandler handler)
{
    m_payloads.insert(endpoint, std::move(handler));
}

// The envelope is built here and not per request, so the envelope type and character reference
// settings in force at this call are the ones sent. Change those settings before calling this.
void FakeSubsonicServer::fail(const QString& endpoint, int code, const QString& message)
{
    const QByteArray error = "<error code=\"" + QByteArray::number(code) + "\" message=\"" + escaped(message) + "\"/>";
    m_replies.insert(endpoint, [reply = envelope(error, false)](const RecordedRequest&) { return reply; });
}

// The reply goes out without list limits or a schema check, and it hides a payload scripted for
// the same endpoint. The request checks and the login still come first.
void FakeSubsonicServer::reply(const QString& endpoint, const FakeReply& reply)
{
    m_replies.insert(endpoint, [reply](const RecordedRequest&) { return reply; });
}

void FakeSubsonicServer::reply(const QString& endpoint, std::function<FakeReply(const RecordedRequest&)> handler)
{
    m_replies.insert(endpoint, std::move(handler));
}

// Each variant replaces an earlier scripted reply for the endpoint. A scripted payload stays
// stored but is not reached, because xmlReply looks at the replies first.
void FakeSubsonicServer::lack(const QString& endpoint, Lacking how)
{
    switch (how) {
    case Lacking::http404: {
        FakeReply missing = envelope("<error code=\"0\" message=\"Unknown method\"/>", false);
        // The body remains a failed envelope, so the client sees an HTTP error and an API error
        // together.
        missing.status = 404;
        reply(endpoint, missing);
        break;
    }
    case Lacking::errorEnvelope:
        fail(endpoint, 0, QStringLiteral("Unknown method: ") + endpoint);
        break;
    case Lacking::notFoundEnvelope:
        fail(endpoint, 70, QStringLiteral("Method not found: ") + endpoint);
        break;
    }
}

QList<RecordedRequest> FakeSubsonicServer::requests(const QString& endpoint) const
{
    return m_http.requests(QStringLiteral("/rest/") + endpoint);
}

// Gives the query keys of an endpoint in the order the client must send them. The place of the
// login differs: last for getAlbum, first for star, in the middle for updatePlaylist. An endpoint
// without an entry yields an empty list, which xmlReply refuses as unknown, so a new endpoint
// needs a pattern here as well as a script.
QStringList FakeSubsonicServer::keyPattern(const QString& endpoint)
{
    static const QHash<QString, QStringList> kPatterns{
        {QStringLiteral("ping"), {QStringLiteral("@auth")}},
        {QStringLiteral("getScanStatus"), {QStringLiteral("@auth")}},
        {QStringLiteral("getArtists"), {QStringLiteral("@auth")}},
        {QStringLiteral("getIndexes"), {QStringLiteral("ifModifiedSince?"), QStringLiteral("@auth")}},
        {QStringLiteral("getPlaylists"), {QStringLiteral("@auth")}},
        {QStringLiteral("getGenres"), {QStringLiteral("@auth")}},
        {QStringLiteral("getStarred"), {QStringLiteral("@auth")}},
        {QStringLiteral("getAlbum"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("getSong"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("getCoverArt"), {QStringLiteral("id"), QStringLiteral("size"), QStringLiteral("@auth")}},
        {QStringLiteral("stream"), {QStringLiteral("id"), QStringLiteral("format"), QStringLiteral("maxBitRate"), QStringLiteral("@auth")}},
        {QStringLiteral("getPlaylist"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("getArtist"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("getArtistInfo2"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("deletePlaylist"), {QStringLiteral("id"), QStringLiteral("@auth")}},
        {QStringLiteral("getSimilarSongs"), {QStringLiteral("id"), QStringLiteral("count"), QStringLiteral("@auth")}},
        {QStringLiteral("getSongsByGenre"),
         {QStringLiteral("genre"), QStringLiteral("count"), QStringLiteral("offset"), QStringLiteral("@auth")}},
        {QStringLiteral("getRandomSongs"), {QStringLiteral("size"), QStringLiteral("@auth")}},
        {QStringLiteral("getTopSongs"), {QStringLiteral("artist"), QStringLiteral("count"), QStringLiteral("@auth")}},
        {QStringLiteral("getAlbumList2"),
         {QStringLiteral("type"), QStringLiteral("size"), QStringLiteral("offset"), QStringLiteral("fromYear?"),
          QStringLiteral("toYear?"), QStringLiteral("@auth")}},
        {QStringLiteral("getLyrics"), {QStringLiteral("artist"), QStringLiteral("title"), QStringLiteral("@auth")}},
        {QStringLiteral("search3"),
         {QStringLiteral("query"), QStringLiteral("artistCount"), QStringLiteral("albumCount"),
          QStringLiteral("songCount"), QStringLiteral("artistOffset"), QStringLiteral("albumOffset"),
          QStringLiteral("songOffset"), QStringLiteral("@auth")}},
        {QStringLiteral("star"),
         {QStringLiteral("@auth"), QStringLiteral("id?"), QStringLiteral("albumId?"), QStringLiteral("artistId?")}},
        {QStringLiteral("unstar"),
         {QStringLiteral("@auth"), QStringLiteral("id?"), QStringLiteral("albumId?"), QStringLiteral("artistId?")}},
        {QStringLiteral("setRating"), {QStringLiteral("id"), QStringLiteral("rating"), QStringLiteral("@auth")}},
        {QStringLiteral("scrobble"),
         {QStringLiteral("id"), QStringLiteral("submission"), QStringLiteral("@auth"), QStringLiteral("time")}},
        {QStringLiteral("createPlaylist"), {QStringLiteral("@auth"), QStringLiteral("name")}},
        {QStringLiteral("updatePlaylist"),
         {QStringLiteral("songIdToAdd*"), QStringLiteral("songIndexToRemove*"), QStringLiteral("@auth"),
          QStringLiteral("playlistId"), QStringLiteral("name?")}},
    };
    return kPatterns.value(endpoint);
}

// Separates two kinds of failure: a malformed login is returned as text and recorded as a client
// mistake, while a well-formed login with the wrong name or password only sets wrongCredentials.
// tokenForm is set before the first check and so holds whatever is returned.
std::optional<QString> FakeSubsonicServer::authProblem(const RecordedRequest& request, bool& tokenForm,
                                                       bool& wrongCredentials) const
{
    tokenForm = request.hasQuery(QStringLiteral("t"));
    wrongCredentials = false;
    if (request.query(QStringLiteral("v")) != QLatin1String("1.15.0"))
        return QStringLiteral("wrong API version");
    if (request.query(QStringLiteral("c")) != m_clientName)
        return QStringLiteral("wrong client name");
    // Only a server that announces OpenSubsonic accepts a format parameter; otherwise even a
    // request for XML is refused.
    if (request.hasQuery(QStringLiteral("f")) && !announcesOpenSubsonic())
        return QStringLiteral("a format parameter on the XML API");
    if (request.queryValues(QStringLiteral("f")).size() > 1)
        return QStringLiteral("more than one format parameter");
    if (tokenForm) {
        const QString salt = request.query(QStringLiteral("s"));
        if (salt.size() < 6)
            return QStringLiteral("a salt shorter than six characters");
        if (request.hasQuery(QStringLiteral("p")))
            return QStringLiteral("password sent with a token");
        // The salt follows the password and the digest is lowercase hex. The comparison respects
        // case, so an uppercase token counts as wrong credentials.
        const QByteArray token
            = QCryptographicHash::hash((m_password + salt).toUtf8(), QCryptographicHash::Md5).toHex();
        wrongCredentials = request.query(QStringLiteral("u")) != m_username || request.query(QStringLiteral("t")).toLatin1() != token;
        return std::nullopt;
    }
    const QString password = request.query(QStringLiteral("p"));
    if (!password.startsWith(QLatin1String("enc:")))
        return QStringLiteral("the password in clear rather than as hex");
    // The hex is taken from the UTF-8 bytes in lowercase: the password "abc" must arrive as
    // "enc:616263".
    wrongCredentials = request.query(QStringLiteral("u")) != m_username
        || password != QStringLiteral("enc:") + QString::fromLatin1(m_password.toUtf8().toHex());
    return std::nullopt;
}

// Wraps the inner XML in the response element with the status chosen by ok. Passing false for
// checked skips the schema check, for content that is altered on purpose.
FakeReply FakeSubsonicServer::envelope(const QByteArray& inner, bool ok, bool checked)
{
    const QByteArray head = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
        + "<subsonic-response xmlns=\"http://subsonic.org/restapi\" status=\"" + (ok ? "ok" : "failed")
        + "\" version=\"1.15.0\"";
    // The OpenSubsonic envelope fields are an extension the 1.16.1 schema predates: they are
    // checked without them, and servers of the older API leave them out.
    const QByteArray extension = announcesOpenSubsonic()
        ? " type=\"" + escaped(m_envelopeType.value_or(QStringLiteral("fake"))) + "\" serverVersion=\"0.9.1\" openSubsonic=\"true\""
        : QByteArray();
    // Starts with the ">" that closes the opening tag, so head and body form a whole document with
    // or without the extension attributes between them.
    const QByteArray body = ">" + inner + "</subsonic-response>";
    QByteArray xml = head + extension + body;
    if (m_characterReferences)
        xml = withCharacterReferences(xml);
    // A mismatch is only noted; the reply is still sent. Any entry in m_offSchemaAllowed turns the
    // check off for the whole reply, not just for the entry named.
    if (checked && m_offSchemaAllowed.isEmpty()) {
        if (const QStringList invalid = XmlSchema::subsonic().problems(head + body); !invalid.isEmpty())
            m_problems.append(QStringLiteral("reply does not match the schema: ") + invalid.join(QStringLiteral("; "))
                              + QStringLiteral("\n  ") + QString::fromUtf8(xml.left(400)));
    }
    return FakeReply::xml(xml);
}

// The gate applies to later requests for the endpoint until another replaces it; a null gate lifts
// the hold.
void FakeSubsonicServer::hold(const QString& endpoint, std::shared_ptr<AnswerGate> gate)
{
    m_gates.insert(endpoint, std::move(gate));
}

FakeReply FakeSubsonicServer::handle(const RecordedRequest& request)
{
    FakeReply reply = xmlReply(request);
    // A scripted reply that carries its own Date keeps it. Otherwise m_answerDate gives tests a
    // fixed time, with the current time as the fallback.
    if (!velorin::hasHeader(reply.headers, "Date"))
        reply.headers.append({"Date", velorin::formatHttpDate(m_answerDate.value_or(QDateTime::currentDateTimeUtc()))});
    // The answer is already worked out at this point, so the request has been checked and its
    // problems noted before the gate holds the reply.
    if (const auto gate = m_gates.value(endpointOf(request.path)))
        reply.heldBy(gate);
    // The content type test lets replies that are not XML, such as audio or images, pass
    // unconverted even when the request asks for JSON.
    if (request.query(QStringLiteral("f")) != QLatin1String("json") || !announcesOpenSubsonic()
        || !velorin::headerValue(reply.headers, "Content-Type").contains("xml"))
        return reply;
    // JSON is made from the finished XML, so one script serves both formats and the schema check
    // covers both.
    reply.body = subsonicXmlAsJson(reply.body);
    velorin::setHeader(reply.headers, "Content-Type", "application/json; charset=utf-8");
    return reply;
}

// The order of the steps matters: mistakes in the request come before refusals of the login, and
// both before scripted answers, so a script cannot hide a badly formed request.
FakeReply FakeSubsonicServer::xmlReply(const RecordedRequest& request)
{
    // Notes the mistake for the test and also gives the client a failed envelope with the same
    // text.
    const auto problem = [&](const QString& text) {
        m_problems.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path + QStringLiteral(": ")
                          + text);
        return envelope("<error code=\"0\" message=\"" + escaped(text) + "\"/>", false);
    };
    if (!request.path.startsWith(QLatin1String("/rest/")))
        return problem(QStringLiteral("not an API path"));
    const QString endpoint = endpointOf(request.path);
    // As the published definition has it; this server announces no formPost, so every call is a GET.
    if (const QStringList wrong = SubsonicApiDefinition::published().problems(request); !wrong.isEmpty())
        return problem(wrong.join(QStringLiteral("; ")));
    if (!request.body.isEmpty())
        return problem(QStringLiteral("a body"));

    bool tokenForm = false;
    bool wrongCredentials = false;
    if (const auto auth = authProblem(request, tokenForm, wrongCredentials))
        return problem(*auth);
    const QStringList pattern = keyPattern(endpoint);
    if (pattern.isEmpty())
        return problem(QStringLiteral("unknown endpoint"));
    // The format parameter may stand anywhere.
    QList<QPair<QString, QString>> keys = request.queryItems;
    // Works on a copy of the items, so handle still finds the format parameter in the request.
    keys.removeIf([](const auto& item) { return item.first == QLatin1String("f"); });
    if (const auto order = queryOrderProblem(keys, pattern, {kTokenForm, kPasswordForm}))
        return problem(*order);

    // Comes before the credentials check, so a token login is refused here even when the password
    // is right. Any refusal code other than 10 is answered as 41, and nothing is added to the
    // problems.
    if (tokenForm && m_legacyOnly)
        return m_tokenRefusalCode == 10
            ? envelope("<error code=\"10\" message=\"A required parameter is missing.\"/>", false)
            : envelope("<error code=\"41\" message=\"Token authentication not supported\"/>", false);
    // A wrong name or password is the user's, not the client's: the server's own refusal.
    if (wrongCredentials)
        return envelope("<error code=\"40\" message=\"Wrong username or password\"/>", false);
    if (m_replies.contains(endpoint))
        return m_replies.value(endpoint)(request);
    // Strict answers take precedence over scripted payloads but not over the scripted replies
    // above.
    if (m_strict)
        if (auto answer = strictAnswer(endpoint, request))
            return *answer;
    // Ping succeeds without a script, so a test can connect without preparing it; a scripted
    // payload still wins.
    if (!m_payloads.contains(endpoint) && endpoint == QLatin1String("ping"))
        return envelope({}, true);
    // Every server answers when its library last changed; unscripted, it never did.
    if (!m_payloads.contains(endpoint) && endpoint == QLatin1String("getIndexes"))
        return envelope("<indexes lastModified=\"1577836800000\" ignoredArticles=\"\"/>", true);
    if (!m_payloads.contains(endpoint))
        return problem(QStringLiteral("not scripted"));
    // The handler's payload is trimmed first, so m_payloadChange receives what the client would
    // have been sent.
    const QByteArray payload = withinListLimits(endpoint, request, m_payloads.value(endpoint)(request));
    // A changed payload is neither trimmed again nor checked against the schema, which lets a test
    // send broken content without raising a problem. No value from the hook means the payload goes
    // out the normal way.
    if (m_payloadChange)
        if (const std::optional<QByteArray> changed = m_payloadChange(request, payload))
            return envelope(*changed, true, false);
    return envelope(payload, true);
}

// Returns nothing when strict mode has no objection, and xmlReply then goes on to the payloads.
std::optional<FakeReply> FakeSubsonicServer::strictAnswer(const QString& endpoint, const RecordedRequest& request)
{
    // The query here is two literal quote characters, not an empty string; it gets an empty result
    // even if search3 has a scripted payload.
    if (endpoint == QLatin1String("search3") && request.query(QStringLiteral("query")) == QLatin1String("\"\""))
        return envelope("<searchResult3/>", true);
    if (endpoint == QLatin1String("getAlbumList2")) {
        const QString type = request.query(QStringLiteral("type"));
        if (!kListTypes.contains(type))
            return envelope("<error code=\"0\" message=\"Unknown list type\"/>", false);
        // The key pattern lists both years as optional because other list types do without them,
        // so their absence has to be caught here.
        if (type == QLatin1String("byYear")
            && (!request.hasQuery(QStringLiteral("fromYear")) || !request.hasQuery(QStringLiteral("toYear"))))
            return envelope("<error code=\"10\" message=\"Required parameter is missing\"/>", false);
    }
    return std::nullopt;
}

} // namespace velorin::test
