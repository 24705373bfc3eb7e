/*
 * Checks how server answers are sorted into usable replies and rejections. The Subsonic tests feed
 * XML or JSON bodies to an envelope check, which returns a variant: a SubsonicResponse with
 * version and payload, or a ServerRejection with type, code and message. The remaining tests cover
 * the helpers that pick a readable message out of an HTML page, a Plex sign-in answer or a JSON
 * error. The tests are table-driven for the most part and share no state, so a new case is usually
 * just one more row.
 */
#include "server/errors/answer_checks.h"
#include "model/unreadable_items.h"

#include <QJsonDocument>
#include <QtTest>

using namespace velorin;

namespace {

// Both arguments are pasted in unescaped, so a test can also build damaged XML. The fixed part
// ends in a space, which separates the xmlns attribute from the ones passed in.
QByteArray envelope(const QByteArray& attributes, const QByteArray& inner)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><subsonic-response xmlns="http://subsonic.org/restapi" )"
        + attributes + ">" + inner + "</subsonic-response>";
}

} // namespace

class TestAnswerChecks : public QObject {
    Q_OBJECT
private slots:
    void envelopeRejections_data()
    {
        // Column order matters: the values of a row are matched to the columns by position and
        // type.
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // Wraps an error element in a failed reply, so the rows differ only in the error itself.
        const auto failed = [](const QByteArray& error) {
            return envelope(R"(status="failed" version="1.16.1")", error);
        };
        // Known codes map to a type and a code of the program's own: 41 becomes CU_0005, while the
        // server's message is passed on unchanged.
        QTest::newRow("41") << "text/xml; charset=utf-8" << failed(R"(<error code="41" message="Token not supported"/>)")
                            << int(MSExceptionType::unsupportedAuthenticationMethod) << "CU_0005" << "Token not supported";
        // A code without a mapping becomes a plain server error named "SU_" plus the number, here
        // SU_70.
        QTest::newRow("70") << "application/xml" << failed(R"(<error code="70" message="Gone"/>)")
                            << int(MSExceptionType::serverError) << "SU_70" << "Gone";
        // With neither code nor message the answer is still a rejection; nothing follows the
        // prefix and the message is empty.
        QTest::newRow("no code") << "text/xml" << failed(R"(<error/>)") << int(MSExceptionType::serverError) << "SU_"
                                 << "";
        QTest::newRow("10") << "text/xml" << failed(R"(<error code="10" message="m"/>)")
                            << int(MSExceptionType::missingParameter) << "CT_0003" << "m";
        QTest::newRow("40") << "text/xml" << failed(R"(<error code="40" message="Wrong"/>)")
                            << int(MSExceptionType::invalidUsernameOrPassword) << "CU_0002" << "Wrong";
        QTest::newRow("60") << "text/xml" << failed(R"(<error code="60" message="m"/>)")
                            << int(MSExceptionType::trialExpired) << "SU_0003" << "m";
        // What is no Subsonic reply at all is said as it came.
        const QByteArray ok = envelope(R"(status="ok")", "");
        // The expected texts state the body's length, so it is taken from the envelope instead of
        // being written out by hand.
        const QString size = QString::number(ok.size());
        // The body is a perfectly good envelope; the content type alone is enough to refuse it.
        QTest::newRow("html content type") << "text/html" << ok << int(MSExceptionType::responseParseError) << "CU_0001"
                                           << "Response parse error: HTTP 200, text/html, " + size + " bytes";
        QTest::newRow("no content type") << "" << ok << int(MSExceptionType::responseParseError) << "CU_0001"
                                         << "Response parse error: HTTP 200, no content type, " + size + " bytes";
        // The count can be checked by hand: 6 + 3 + 2 + 4 + 7 characters make the 22 bytes in the
        // message.
        QTest::newRow("other root") << "text/xml" << QByteArray("<html><p>hi</p></html>")
                                    << int(MSExceptionType::responseParseError) << "CU_0001"
                                    << "Response parse error: HTTP 200, text/xml, 22 bytes";
        // A long answer is first read at its start: what lies past it still counts.
        QTest::newRow("error past a long start")
            << "text/xml" << failed("<!--" + QByteArray(100000, ' ') + R"(--><error code="70" message="Gone"/>)")
            << int(MSExceptionType::serverError) << "SU_70" << "Gone";
        // A head that does not come within a megabyte is not read on.
        QTest::newRow("head padded past a megabyte")
            << "text/xml" << QByteArray(R"(<subsonic-response status="ok">)" + QByteArray(2 << 20, ' ') + "<ping/></subsonic-response>")
            << int(MSExceptionType::responseParseError) << "CU_0001" << "Malformed XML: no envelope head within 1048576 bytes";
        // 100000 spaces stay below the limit of 1048576 bytes that the row above exceeds with 2 <<
        // 20 = 2097152, so the head is found and the failure is the missing end tag. The words
        // after "Malformed XML:" are those of Qt's XML reader.
        QTest::newRow("long envelope cut off")
            << "text/xml" << QByteArray(R"(<subsonic-response status="ok">)" + QByteArray(100000, ' '))
            << int(MSExceptionType::responseParseError) << "CU_0001" << "Malformed XML: Premature end of document.";
    }

    void envelopeRejections()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, type);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const auto result = checkSubsonicEnvelope(contentType, body);
        // QVERIFY leaves the test when it fails, so std::get below is reached only with the right
        // alternative and does not throw.
        QVERIFY(std::holds_alternative<ServerRejection>(result));
        const auto& rejection = std::get<ServerRejection>(result);
        QCOMPARE(int(rejection.info.type), type);
        QCOMPARE(rejection.info.code, code);
        QCOMPARE(rejection.message, message);
    }

    // The envelope is read in pieces: an error far down a long reply, its message of characters of
    // every width around every piece's end, comes whole, with only its stray byte marked.
    void errorPastTheHeadIsReadWhole()
    {
        // Mixes characters of one, two, three and four bytes in UTF-8. One round is 11 UTF-16
        // units but 18 bytes, so a cut at a fixed byte count will often fall inside a character.
        const QString words = QStringLiteral("caf\u00e9 \u65e5\u672c \U0001F3B5 ");
        QString message;
        // Ends after 3637 rounds, at 40007 units or 65466 bytes.
        while (message.size() < 40000)
            message += words;
        // Pushes the error element far behind the head and shifts the message by an odd number of
        // bytes.
        const QByteArray padding(20000 + 1, 'p');
        const QByteArray body = envelope(R"(status="failed" version="1.16.1")",
                                         "<padding v=\"" + padding + "\"/><error code=\"70\" message=\""
                                             + message.toUtf8() + "\xff\"/>");
        const auto result = checkSubsonicEnvelope(QStringLiteral("text/xml"), body);
        QVERIFY(std::holds_alternative<ServerRejection>(result));
        // The byte 0xff cannot occur in UTF-8, so exactly one mark must follow the text. A further
        // mark would mean that a valid character was torn apart at the end of a piece.
        QCOMPARE(std::get<ServerRejection>(result).message, message + QChar(kInvalidUtf8Mark));
    }

    void malformedBodyIsAParseFailure()
    {
        // The status says ok, but the element is never closed; a reply that was cut short must not
        // count as a success.
        const auto result = checkSubsonicEnvelope(QStringLiteral("text/xml"), "<subsonic-response status=\"ok\">");
        QVERIFY(std::holds_alternative<ServerRejection>(result));
        QCOMPARE(std::get<ServerRejection>(result).info.type, MSExceptionType::responseParseError);
    }

    void goodEnvelopes_data()
    {
        // An empty bodyName stands for a reply that has no payload element.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<QString>("bodyName");
        // Two rules in one row: serverVersion wins over version, and the payload is the first
        // child element, so "other" is passed over.
        QTest::newRow("ok with payload")
            << envelope(R"(status="ok" version="1.16.1" type="navidrome" serverVersion="0.53.3")",
                        R"(<album id="7" name="A"><song id="1"/></album><other/>)")
            << "0.53.3" << "album";
        // The status alone does not make a rejection in the XML form; an error element is needed
        // too. The version falls back to the plain attribute.
        QTest::newRow("failed without error element counts as good")
            << envelope(R"(status="failed" version="1.15.0")", R"(<ping/>)") << "1.15.0" << "ping";
        // MusicTagVersion also ranks before version, and with none of these attributes the next
        // row expects an empty text, not a failure.
        QTest::newRow("MusicTagVersion before version")
            << envelope(R"(status="ok" version="1.15.0" MusicTagVersion="2.1")", "") << "2.1" << "";
        QTest::newRow("no version at all") << envelope(R"(status="ok")", "") << "" << "";
        // Builds more than 300000 bytes of songs, so the payload goes far beyond what a first look
        // at the start would cover.
        QByteArray songs;
        for (int i = 0; songs.size() < 300000; ++i)
            songs += "<song id=\"" + QByteArray::number(i) + "\" title=\"A song with a long enough title\"/>";
        QTest::newRow("long payload") << envelope(R"(status="ok" version="1.16.1")", "<album id=\"7\">" + songs + "</album>")
                                      << "1.16.1" << "album";
        // Here the opening tag itself is over 100000 bytes long, more than a short first look but
        // less than the megabyte at which reading gives up.
        QTest::newRow("head longer than the start")
            << envelope("status=\"ok\" version=\"1.16.1\" note=\"" + QByteArray(100000, 'x') + "\"", "<ping/>") << "1.16.1"
            << "ping";
    }

    void goodEnvelopes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, serverVersion);
        QFETCH(QString, bodyName);
        // The parameter after the semicolon, written without a space and in capitals, must not
        // keep the type from being recognised.
        const auto result = checkSubsonicEnvelope(QStringLiteral("text/xml;charset=UTF-8"), body);
        QVERIFY(std::holds_alternative<SubsonicResponse>(result));
        const auto& response = std::get<SubsonicResponse>(result);
        QCOMPARE(response.serverVersion, serverVersion);
        const auto payload = response.body();
        // Ties both directions together: a named payload has to be there, and an empty name
        // demands that there is none.
        QCOMPARE(payload.has_value(), !bodyName.isEmpty());
        if (payload)
            QCOMPARE(payload->name, bodyName);
    }

    void envelopeType()
    {
        const auto result = checkSubsonicEnvelope(QStringLiteral("text/xml"),
                                                  envelope(R"(status="ok" type="navidrome")", ""));
        // The type attribute is optional in the reply and is therefore held as an optional; here
        // it has to be present.
        QCOMPARE(std::get<SubsonicResponse>(result).type, std::optional<QString>(QStringLiteral("navidrome")));
    }

    // The JSON form: the same codes through the same table, the same refusals.
    void jsonEnvelopeRejections_data()
    {
        // There is no type column as in the XML table; these rows are told apart by code and
        // message.
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The error argument brings its own leading comma, so failed("") is still valid JSON and
        // tests the missing error rather than a syntax fault.
        const auto failed = [](const QByteArray& error) {
            return R"({"subsonic-response":{"status":"failed","version":"1.16.1")" + error + "}}";
        };
        QTest::newRow("40") << "application/json" << failed(R"(,"error":{"code":40,"message":"Wrong"})") << "CU_0002"
                            << "Wrong";
        // Servers may send the code as a number or as text; "50" has to reach the same table entry
        // as 50 would.
        QTest::newRow("50, code as text") << "application/json; charset=utf-8"
                                          << failed(R"(,"error":{"code":"50","message":"m"})") << "CU_0006" << "m";
        QTest::newRow("70") << "application/json" << failed(R"(,"error":{"code":70,"message":"Gone"})") << "SU_70"
                            << "Gone";
        // Unlike the XML check, a failure without its error is not taken for a good answer.
        QTest::newRow("no error object") << "application/json" << failed("") << "SU_" << "";
        // The mirror image of the XML check: valid JSON under an XML content type is refused, with
        // its 37 bytes counted in the message.
        QTest::newRow("XML content type") << "text/xml" << QByteArray(R"({"subsonic-response":{"status":"ok"}})")
                                          << "CU_0001" << "Response parse error: HTTP 200, text/xml, 37 bytes";
        QTest::newRow("other root") << "application/json" << QByteArray(R"({"error":"no"})") << "CU_0001"
                                    << "Response parse error: HTTP 200, application/json, 14 bytes";
        // A root that is no object gets the bare message without status, type and size, unlike the
        // rows around it.
        QTest::newRow("root not an object") << "application/json" << QByteArray(R"([1])") << "CU_0001"
                                            << "Response parse error";
        // The key is there but holds a text, so there is no envelope to read and it is treated
        // like a wrong root.
        QTest::newRow("envelope not an object") << "application/json" << QByteArray(R"({"subsonic-response":"ok"})")
                                                << "CU_0001" << "Response parse error: HTTP 200, application/json, 26 bytes";
    }
    void jsonEnvelopeRejections()
    {
        QFETCH(QString, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // With nullopt no parsed value is handed over, so the check has to read the body itself.
        const auto result = checkSubsonicJsonEnvelope(contentType, body, std::nullopt);
        QVERIFY(std::holds_alternative<ServerRejection>(result));
        QCOMPARE(std::get<ServerRejection>(result).info.code, code);
        QCOMPARE(std::get<ServerRejection>(result).message, message);
        // The same with the body as the HTTP client read it.
        const auto parsed = QJsonDocument::fromJson(body);
        // A parsed value is built only from an object, which leaves out the "[1]" row. Both ways
        // of calling must agree on the code, or the outcome would depend on who parsed the body.
        if (parsed.isObject()) {
            const auto again = checkSubsonicJsonEnvelope(contentType, body, QJsonValue(parsed.object()));
            QCOMPARE(std::get<ServerRejection>(again).info.code, code);
        }
    }

    void malformedJsonIsAParseFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("cut off") << QByteArray(R"({"subsonic-response":{"status":"ok")");
        // An empty body is a parse failure like a truncated one, not an empty success.
        QTest::newRow("empty") << QByteArray();
    }
    void malformedJsonIsAParseFailure()
    {
        QFETCH(QByteArray, body);
        const auto result = checkSubsonicJsonEnvelope(QStringLiteral("application/json"), body, std::nullopt);
        QVERIFY(std::holds_alternative<ServerRejection>(result));
        QCOMPARE(std::get<ServerRejection>(result).info.type, MSExceptionType::responseParseError);
    }

    void goodJsonEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("serverVersion");
        QTest::addColumn<bool>("openSubsonic");
        QTest::addColumn<bool>("hasBody");
        // serverVersion wins over version as in the XML form, and searchResult3 is what makes
        // hasBody true.
        QTest::newRow("OpenSubsonic with payload")
            << QByteArray(R"({"subsonic-response":{"status":"ok","version":"1.16.1","type":"navidrome",)"
                          R"("serverVersion":"0.53.3","openSubsonic":true,"searchResult3":{"song":[{"id":"1"}]}}})")
            << "0.53.3" << true << true;
        // status and version belong to the head, so a reply with only these has no body.
        QTest::newRow("plain, head only")
            << QByteArray(R"({"subsonic-response":{"status":"ok","version":"1.15.0"}})") << "1.15.0" << false << false;
        // Only a real JSON true switches openSubsonic on; the text "true" leaves it false. The
        // empty ping object still counts as a body.
        QTest::newRow("flag as text is no announcement")
            << QByteArray(R"({"subsonic-response":{"status":"ok","openSubsonic":"true","ping":{}}})") << "" << false << true;
    }
    void goodJsonEnvelopes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, serverVersion);
        QFETCH(bool, openSubsonic);
        QFETCH(bool, hasBody);
        const auto result = checkSubsonicJsonEnvelope(QStringLiteral("application/json"), body, std::nullopt);
        QVERIFY(std::holds_alternative<SubsonicResponse>(result));
        const auto& response = std::get<SubsonicResponse>(result);
        QVERIFY(response.isJson);
        QCOMPARE(response.serverVersion, serverVersion);
        QCOMPARE(response.openSubsonic, openSubsonic);
        QCOMPARE(response.hasBody, hasBody);
        // body() gives nothing for a JSON reply even when hasBody is true, so callers have to look
        // at isJson before they choose how to read the payload.
        QVERIFY(!response.body());
    }

    void htmlPages_data()
    {
        QTest::addColumn<QString>("text");
        // A QVariant can say "no message" by being invalid, which a QString column could not tell
        // apart from an empty message.
        QTest::addColumn<QVariant>("message");
        // The first fitting element wins, not the shortest text: "nginx" is shorter but comes
        // later. The next row shows that a paragraph in front beats a later heading.
        QTest::newRow("h1") << "<html><body><h1>Bad Gateway</h1><p>nginx</p></body></html>" << QVariant("Bad Gateway");
        QTest::newRow("p first") << "<html><p>Down for maintenance</p><h2>x</h2></html>"
                                 << QVariant("Down for maintenance");
        // The match ends at the nearest closing tag; a greedy one would return everything from "a"
        // to "b", tags included.
        QTest::newRow("shortest content") << "<div><p>a</p><p>b</p></div>" << QVariant("a");
        // Text that runs over a line break is not matched, so a broken heading gives no message
        // instead of half of one.
        QTest::newRow("heading over two lines") << "<html><h1>Bad\nGateway</h1></html>" << QVariant();
        QTest::newRow("attributes do not match") << "<html><h1 class=\"x\">Bad Gateway</h1></html>" << QVariant();
        QTest::newRow("mismatched tags") << "<html><h1>Bad Gateway</h2></html>" << QVariant();
        // The heading would fit, but the text ends in a line break and not in ">", so it is not
        // taken for a page at all.
        QTest::newRow("not wrapped in angle brackets") << "<h1>Bad Gateway</h1>\n" << QVariant();
        QTest::newRow("plain text") << "Bad Gateway" << QVariant();
    }

    void htmlPages()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, message);
        const auto found = htmlErrorMessage(text);
        QCOMPARE(found.has_value(), message.isValid());
        if (found)
            QCOMPARE(*found, message.toString());
    }

    void plexTwoFactor_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("message");
        // Another error stands before 1029, so looking at the first entry alone would miss the one
        // that matters.
        const QString twoFactor = QStringLiteral(
            R"(<?xml version="1.0" encoding="UTF-8"?><errors><error code="1001" message="other"/><error code="1029" message="Please enter the verification code"/></errors>)");
        QTest::newRow("1029") << 401 << twoFactor << QVariant("Please enter the verification code");
        // A 1029 without text still means that a code is wanted, so the result is present but
        // empty, unlike the invalid values below.
        QTest::newRow("1029 without message")
            << 401 << QStringLiteral(R"(<?xml version="1.0"?><errors><error code="1029"/></errors>)") << QVariant("");
        QTest::newRow("other code") << 401
                                    << QStringLiteral(R"(<?xml version="1.0"?><errors><error code="1001" message="x"/></errors>)")
                                    << QVariant();
        // The same body under 403 gives nothing: the status has to be 401 as well.
        QTest::newRow("not 401") << 403 << twoFactor << QVariant();
        // Without the XML declaration the text is not examined further, although it holds the
        // right code.
        QTest::newRow("no xml declaration") << 401 << QStringLiteral(R"(<errors><error code="1029"/></errors>)") << QVariant();
        // Unfinished XML counts as no answer; the helper must not throw or report a two-factor
        // request.
        QTest::newRow("broken xml") << 401 << QStringLiteral("<?xml version=\"1.0\"?><errors>") << QVariant();
    }

    void plexTwoFactor()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QVariant, message);
        const auto found = plexTwoFactorMessage(status, text);
        QCOMPARE(found.has_value(), message.isValid());
        if (found)
            QCOMPARE(*found, message.toString());
    }

    void jsonError()
    {
        QCOMPARE(jsonErrorEntry(R"({"error":"Not authorized"})"), std::optional<QString>("Not authorized"));
        // An explicit null is treated like a missing entry and does not turn into an empty
        // message.
        QCOMPARE(jsonErrorEntry(R"({"error":null})"), std::nullopt);
        QCOMPARE(jsonErrorEntry(R"({"message":"x"})"), std::nullopt);
        // The word "error" as an array element is no entry; only a key of a root object counts.
        QCOMPARE(jsonErrorEntry(R"(["error"])"), std::nullopt);
        QCOMPARE(jsonErrorEntry("not json"), std::nullopt);
    }
};

// The checks work on plain values, so an application without a GUI is enough to run them.
QTEST_GUILESS_MAIN(TestAnswerChecks)
#include "tst_answer_checks.moc"
