#pragma once

#include "support/fake_http_server.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <functional>
#include <optional>

namespace velorin::test {

// A Subsonic server (REST API 1.15.0, XML) on 127.0.0.1. Every request under "rest/" must hold
// to the published OpenSubsonic definition (method, parameters) and carry
// u, v = "1.15.0", c and either a salt with its MD5 token or the hex password, as one block (a
// wrong name or password is refused with error 40, as a real server refuses it), and
// the query keys in the order the API calls of the client fix; anything else is noted in
// problems() (check it in the test's cleanup) and answered with an error envelope. Every reply
// envelope is checked against the published XML schema; one that does not validate is a problem too.
// A list reply holds no more songs, albums or artists than its request's count or size (or the
// API's default for it) allows, as a real server's does, whatever the test scripted.
class FakeSubsonicServer {
public:
    using PayloadHandler = std::function<QByteArray(const RecordedRequest&)>;

    FakeSubsonicServer(QString username, QString password, QString clientName);

    FakeHttpServer& http() { return m_http; }
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Refuse the token form with error 41, as servers that only know passwords do; or with 10
    // ("A required parameter is missing."), as those that look for the password first do.
    void setLegacyOnly(bool legacyOnly, int refusalCode = 41)
    {
        m_legacyOnly = legacyOnly;
        m_tokenRefusalCode = refusalCode;
    }
    // The envelope's "type" attribute; none by default. A type comes with the OpenSubsonic fields.
    void setEnvelopeType(std::optional<QString> type) { m_envelopeType = std::move(type); }
    // Announce the OpenSubsonic extensions (type "fake" unless one is set). A server that
    // announces them takes "f=json" on every endpoint and answers it in the JSON form of the
    // same reply; one that does not notes a format parameter as a problem.
    void setOpenSubsonic(bool open) { m_openSubsonic = open; }
    bool announcesOpenSubsonic() const { return m_openSubsonic || m_envelopeType.has_value(); }
    // Follow the published API to the letter, as some servers do: search3 with the query `""`
    // (two double quotes) finds nothing, and a getAlbumList2 type the API does not list is an error.
    void setStrict(bool strict) { m_strict = strict; }
    // Replies from now on may leave the schema, for a test of how the client takes a shape
    // that some server sends against the schema; `why` says which.
    void allowOffSchema(const QString& why) { m_offSchemaAllowed = why; }
    // Write every character outside ASCII as a numeric character reference ("&#233;").
    void setCharacterReferences(bool references) { m_characterReferences = references; }
    // The moment every reply's Date header gives (as servers send one); none: the clock's.
    void setAnswerDate(std::optional<QDateTime> date) { m_answerDate = std::move(date); }

    // How a server answers a method it does not have.
    enum class Lacking {
        http404,          // HTTP 404 around an error envelope with code 0 "Unknown method"
        errorEnvelope,    // HTTP 200, error code 0 naming the method
        notFoundEnvelope, // HTTP 200, error code 70 naming the method
    };
    // The server does not have this method.
    void lack(const QString& endpoint, Lacking how = Lacking::http404);

    // The endpoint ("getAlbum") answers a good envelope around this XML (empty: no payload).
    void answer(const QString& endpoint, const QByteArray& payloadXml);
    void answer(const QString& endpoint, PayloadHandler handler);
    // The endpoint answers a failed envelope with this error code (HTTP 200, like real servers).
    void fail(const QString& endpoint, int code, const QString& message = QStringLiteral("failed"));
    // The endpoint answers with a raw reply (an HTTP error, a page that is not XML, a picture).
    void reply(const QString& endpoint, const FakeReply& reply);
    void reply(const QString& endpoint, std::function<FakeReply(const RecordedRequest&)> handler);
    // Every good payload an endpoint's script answers passes `change` first (a server that pads or
    // mistypes its answers): what it returns is answered instead, unchecked against the schema;
    // none answers the payload as it is. Empty: no change.
    using PayloadChange = std::function<std::optional<QByteArray>(const RecordedRequest&, const QByteArray& payload)>;
    void setPayloadChange(PayloadChange change) { m_payloadChange = std::move(change); }
    // The endpoint's answers wait while the gate holds.
    void hold(const QString& endpoint, std::shared_ptr<AnswerGate> gate);

    // The good envelope around this payload, as the server answers it, for an answer made once
    // and served many times. Checked against the schema unless `checked` is false (for the
    // rest of a set made alike, whose first one was checked).
    FakeReply okEnvelope(const QByteArray& payloadXml, bool checked = true) { return envelope(payloadXml, true, checked); }

    QList<RecordedRequest> requests(const QString& endpoint) const;
    QList<RecordedRequest> requests() const { return m_http.requests(); }
    QStringList problems() const { return m_problems; }

    // The query keys each endpoint takes, in order (see queryOrderProblem).
    static QStringList keyPattern(const QString& endpoint);

private:
    FakeReply handle(const RecordedRequest& request);
    FakeReply xmlReply(const RecordedRequest& request);
    // What is wrong with the authentication block; a wrong name or password is no problem of
    // the client's (`wrongCredentials`): the server refuses it with error 40.
    std::optional<QString> authProblem(const RecordedRequest& request, bool& tokenForm, bool& wrongCredentials) const;
    FakeReply envelope(const QByteArray& inner, bool ok, bool checked = true);
    std::optional<FakeReply> strictAnswer(const QString& endpoint, const RecordedRequest& request);

    FakeHttpServer m_http;
    QString m_username;
    QString m_password;
    QString m_clientName;
    bool m_legacyOnly = false;
    int m_tokenRefusalCode = 41;
    bool m_openSubsonic = false;
    std::optional<QString> m_envelopeType;
    bool m_strict = false;
    QString m_offSchemaAllowed;
    bool m_characterReferences = false;
    std::optional<QDateTime> m_answerDate;
    QHash<QString, PayloadHandler> m_payloads;
    QHash<QString, std::function<FakeReply(const RecordedRequest&)>> m_replies;
    QHash<QString, std::shared_ptr<AnswerGate>> m_gates;
    PayloadChange m_payloadChange;
    QStringList m_problems;
};

} // namespace velorin::test
