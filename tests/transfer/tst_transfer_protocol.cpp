// Two instances' ends of a device transfer on 127.0.0.1: hello, code, poll, consent, the sealed
// payload and everything the endpoint must refuse.
#include "transfer_peers.h"

#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "server/http/http_client.h"
#include "support/run_task.h"
#include "transfer/transfer_cipher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtTest>

using namespace velorin;
using namespace velorin::test;

namespace {

TransferRequest request(const QString& path, const QHostAddress& peer = QHostAddress(QHostAddress::LocalHost),
                        QByteArray method = "GET")
{
    TransferRequest r;
    r.method = std::move(method);
    r.path = path;
    r.target = path;
    r.peer = peer;
    return r;
}

QVariantMap pollQuery(const TransferHello& hello, const QByteArray& publicKey)
{
    QVariantMap query;
    for (const auto& [key, value] : hello.toQuery())
        query.insert(key, value);
    query.insert(QStringLiteral("publicKey"), QString::fromLatin1(publicKey.toBase64()));
    return query;
}

QString statusOf(const TransferResponse& r)
{
    return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("status")).toString();
}

// A raw request to the endpoint, from a chosen source address; the endpoint runs on this
// thread, so the exchange waits on the event loop rather than blocking.
QByteArray rawExchange(quint16 port, const QByteArray& bytes, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    if (!socket.bind(from))
        return {};
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 8000);
    return answer + socket.readAll();
}

} // namespace

class TestTransferProtocol : public QObject {
    Q_OBJECT

private slots:
    void helloKeepsItsOrderAndReadsLoosely()
    {
        const TransferHello hello = helloNamed(QStringLiteral("QuietRiver"), QStringLiteral("7"));
        QCOMPARE(hello.toJson(), QByteArray(R"({"clientName":"Velorin","clientVersion":"1.0.0","buildNumber":"7",)"
                                            R"("friendlyName":"QuietRiver","settingsVersion":1,"dbVersion":19})"));
        QVariantMap map{{"clientName", "Velorin"}, {"clientVersion", "1"}, {"buildNumber", "7"}, {"friendlyName", "A"},
                        {"settingsVersion", "3"}, {"dbVersion", "abc"}};
        const auto read = TransferHello::fromMap(map);
        QVERIFY(read);
        QCOMPARE(read->settingsVersion, 3);
        QCOMPARE(read->dbVersion, 1);
        map.remove("dbVersion");
        QVERIFY(!TransferHello::fromMap(map));
        map.insert("dbVersion", 19);
        map.insert("friendlyName", 5);
        QVERIFY(!TransferHello::fromMap(map));
        const QString name = randomFriendlyName();
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]+[A-Z][a-z]+$")).match(name).hasMatch());
    }

    void ipv4Test_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("plain word") << "hello" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("address in url") << "http://192.168.1.20:5000" << true;
        QTest::newRow("inside a text") << "see 10.0.0.1 now" << true;
        QTest::newRow("out of range") << "300.1.1.1" << true; // "00.1.1.1" still matches, unanchored
        QTest::newRow("three parts") << "1.2.3" << false;
    }
    void ipv4Test()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(containsIPv4Address(text), matches);
    }

    // A changed byte of the sealed text, of its nonce, another code or another key: refused.
    void sealedPayloadsAuthenticate_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("untouched") << 0;
        QTest::newRow("cipher text byte") << 1;
        QTest::newRow("nonce byte") << 2;
        QTest::newRow("other code") << 3;
        QTest::newRow("other key") << 4;
    }
    void sealedPayloadsAuthenticate()
    {
        QFETCH(int, fault);
        TransferKeyPair receiver;
        TransferKeyPair sender;
        const QString code = newPairingCode();
        const QByteArray key = sender.sessionKey(receiver.publicKey(), code);
        QCOMPARE(receiver.sessionKey(sender.publicKey(), code), key);
        SealedPayload sealed = sealTransferPayload(key, R"({"servers":[]})", code);
        QString openCode = code;
        QByteArray openKey = key;
        if (fault == 1)
            sealed.cipherText[3] = char(sealed.cipherText[3] ^ 1);
        if (fault == 2)
            sealed.nonce[0] = char(sealed.nonce[0] ^ 1);
        if (fault == 3)
            openCode = newPairingCode();
        if (fault == 4)
            openKey = TransferKeyPair().sessionKey(sender.publicKey(), code);
        const auto envelope = readTransferEnvelope(transferEnvelope(sealed));
        QVERIFY(envelope);
        if (fault == 0) {
            QCOMPARE(openTransferPayload(openKey, *envelope, openCode), QByteArray(R"({"servers":[]})"));
        } else {
            QVERIFY_THROWS_EXCEPTION(TransferCryptoError, openTransferPayload(openKey, *envelope, openCode));
        }
        // both sides compute the same digits; a swapped key gives others
        QCOMPARE(transferVerificationCode(receiver.publicKey(), sender.publicKey(), code).size(), 6);
        QVERIFY(transferVerificationCode(receiver.publicKey(), sender.publicKey(), code)
                != transferVerificationCode(TransferKeyPair().publicKey(), sender.publicKey(), code));
    }

    // The whole road: probe, code, polls until the user accepts, the post, the decrypted text;
    // both screens show the same digits, and the endpoint closes after the one payload.
    void aTransferFromProbeToPayload()
    {
        TransferPeers peers;
        QVERIFY(peers.url().startsWith(QStringLiteral("http://127.0.0.1:")));
        const TransferProbe probe = runTask(peers.sender->probeTransferTarget(peers.url()));
        QVERIFY(!probe.state);
        QCOMPARE(probe.friendlyName, QStringLiteral("QuietRiver"));
        QVERIFY(waitUntil([] { return ToastCenter::instance().plainToastMessage() == "A new device has joined"; }));

        const auto pairing = runTask(peers.sender->requestPairingCode(peers.url()));
        QVERIFY(pairing);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(pairing->code).hasMatch());
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), *pairing, 120));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode().has_value(); }));
        QCOMPARE(peers.receiver->pendingPeerName(), QStringLiteral("BraveTiger"));
        QCOMPARE(peers.receiver->pendingVerificationCode(), peers.sender->verificationCode());
        QVERIFY(peers.sender->countdown() > 0);
        peers.receiver->acceptTransfer();
        QVERIFY(!peers.receiver->pendingPeerCode());
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::idle);
        QCOMPARE(peers.sender->countdown(), 0);

        const QByteArray payload = R"({"servers":[{"id":"1"}]})";
        QVERIFY(runTask(peers.sender->postTransferData(peers.url(), *pairing, payload)));
        QVERIFY(waitUntil([&] { return !peers.decrypted.isEmpty(); }));
        QCOMPARE(peers.decrypted, QStringList{QString::fromUtf8(payload)});
        QCOMPARE(peers.receiver->handler().stateOf(pairing->code), DataTransferState::success);
        QVERIFY(!peers.receiver->handler().isServing());
    }

    // A post after the user refused, and a second post of a spent code, are not read; a
    // tampered text is refused with an error and the "Failed" toast.
    void refusedAndTamperedPostsAreNotRead()
    {
        TransferPeers peers;
        auto pairing = runTask(peers.sender->requestPairingCode(peers.url()));
        QVERIFY(pairing);
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), *pairing, 120));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode().has_value(); }));
        peers.receiver->rejectTransfer();
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::reject);
        QVERIFY(!runTask(peers.sender->postTransferData(peers.url(), *pairing, "{}")));

        pairing = runTask(peers.sender->requestPairingCode(peers.url()));
        Running<DataTransferState> second(peers.sender->pollPairingCode(peers.url(), *pairing, 120));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode() == pairing->code; }));
        peers.receiver->acceptTransfer();
        QVERIFY(waitUntil([&] { return second.result.has_value(); }));
        // a text sealed under another key does not open
        TransferPairing forged = *pairing;
        forged.sessionKey = TransferKeyPair().sessionKey(TransferKeyPair().publicKey(), pairing->code);
        const int errorsBefore = ToastCenter::instance().notifications()->count();
        QVERIFY(!runTask(peers.sender->postTransferData(peers.url(), forged, "{}")));
        QVERIFY(waitUntil([&] { return ToastCenter::instance().notifications()->count() > errorsBefore; }));
        // the code is spent: the genuine text is not taken after it
        QVERIFY(!runTask(peers.sender->postTransferData(peers.url(), *pairing, "{}")));
        QVERIFY(peers.decrypted.isEmpty());
        QVERIFY(peers.receiver->handler().isServing());
    }

    // Codes nobody issued, codes of another address, other keys and old codes raise no prompt.
    void onlyIssuedCodesOfTheAskerPrompt()
    {
        ManualSteadyClock clock;
        TransferHttpHandler handler(clock);
        QStringList prompts;
        handler.pairingRequestHandler = [&](const QString& code, const TransferHello&, const QString&) { prompts << code; };
        const TransferHello hello = helloNamed(QStringLiteral("BraveTiger"));
        TransferKeyPair sender;

        TransferRequest never = request(QStringLiteral("codes/") + newPairingCode());
        never.query = pollQuery(hello, sender.publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(never)), QStringLiteral("reject"));

        const QString code = QJsonDocument::fromJson(handler.handleTransferRequest(request("codes")).body)
                                 .object().value("code").toString();
        TransferRequest poll = request(QStringLiteral("codes/") + code);
        poll.query = pollQuery(hello, sender.publicKey());
        TransferRequest stranger = poll;
        stranger.peer = QHostAddress(QStringLiteral("127.0.0.2"));
        QCOMPARE(statusOf(handler.handleTransferRequest(stranger)), QStringLiteral("reject"));
        QVERIFY(prompts.isEmpty());

        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("waiting"));
        QCOMPARE(prompts, QStringList{code});
        // another key on the same code burns it
        TransferRequest otherKey = poll;
        otherKey.query = pollQuery(hello, TransferKeyPair().publicKey());
        handler.handleTransferRequest(otherKey);
        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("reject"));
        QCOMPARE(prompts.size(), 1);

        // five minutes after it was issued a code is gone
        const QString late = QJsonDocument::fromJson(handler.handleTransferRequest(request("codes")).body)
                                 .object().value("code").toString();
        clock.advance(PairingCodes::kLifetime);
        TransferRequest latePoll = request(QStringLiteral("codes/") + late);
        latePoll.query = pollQuery(hello, sender.publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(latePoll)), QStringLiteral("reject"));
        handler.acceptPairing(late);
        QCOMPARE(handler.stateOf(late), std::nullopt);
        QCOMPARE(prompts.size(), 1);
    }

    // While one code is accepted, polls of other codes answer without a prompt.
    void anAcceptedCodeHoldsOffOthers()
    {
        TransferHttpHandler handler;
        int prompts = 0;
        handler.pairingRequestHandler = [&](const QString&, const TransferHello&, const QString&) { ++prompts; };
        const QString first = QJsonDocument::fromJson(handler.handleTransferRequest(request("codes")).body).object().value("code").toString();
        const QString second = QJsonDocument::fromJson(handler.handleTransferRequest(request("codes")).body).object().value("code").toString();
        handler.acceptPairing(first);
        TransferRequest poll = request(QStringLiteral("codes/") + second);
        poll.query = pollQuery(helloNamed("A"), TransferKeyPair().publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("waiting"));
        QCOMPARE(prompts, 0);
        QCOMPARE(handler.handleTransferRequest(request("accept/" + first)).body.left(13), QByteArray("Request for \""));
    }

    // An older sender is refused by the receiver; a newer target is too new for the sender.
    void buildNumbersDecide()
    {
        TransferPeers peers;
        TransferSender old(helloNamed(QStringLiteral("OldFox"), QStringLiteral("x")));
        old.setPollIntervalMs(20);
        const auto pairing = runTask(old.requestPairingCode(peers.url()));
        QVERIFY(pairing);
        QCOMPARE(runTask(old.pollPairingCode(peers.url(), *pairing, 120)), DataTransferState::reject);
        QVERIFY(!peers.receiver->pendingPeerCode());

        TransferSender older(helloNamed(QStringLiteral("OldFox"), QStringLiteral("99")));
        const TransferProbe probe = runTask(older.probeTransferTarget(peers.url()));
        QCOMPARE(probe.state, DataTransferState::lowVersion);
        // nothing listening there
        QCOMPARE(runTask(older.probeTransferTarget(QStringLiteral("http://127.0.0.1:9"))).state, DataTransferState::unsupported);
    }

    // The consent prompt times out after the last poll, not the first.
    void theConsentTimerRestartsWithEveryPoll()
    {
        TransferPeers peers(std::chrono::milliseconds(400));
        peers.sender->setPollIntervalMs(100);
        const auto pairing = runTask(peers.sender->requestPairingCode(peers.url()));
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), *pairing, 12));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode().has_value(); }));
        // polls every 100 ms keep a 400 ms timer from firing while they come
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }, 20000));
        QCOMPARE(*poll.result, DataTransferState::reject);
        QVERIFY(waitUntil([&] { return !peers.receiver->pendingPeerCode().has_value(); }, 10000));
        QCOMPARE(peers.receiver->handler().stateOf(pairing->code), DataTransferState::reject);
    }

    // What the socket layer refuses: a POST from another address and a body over the cap.
    void theListenerRefusesStrangersAndLargeBodies()
    {
        TransferPeers peers;
        const quint16 port = quint16(*peers.receiver->handler().port());
        const QByteArray codes = rawExchange(port, "GET /codes HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY2(codes.startsWith("HTTP/1.1 200"), codes.constData());
        const QString code =
            QJsonDocument::fromJson(codes.mid(codes.indexOf("\r\n\r\n") + 4)).object().value("code").toString();
        peers.receiver->handler().acceptPairing(code);
        const QByteArray post = "POST /accept/" + code.toLatin1() + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";
        const QByteArray stranger = rawExchange(port, post, QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY2(stranger.startsWith("HTTP/1.1 403"), stranger.constData());
        QCOMPARE(peers.receiver->handler().stateOf(code), DataTransferState::idle);
        const QByteArray large = rawExchange(port, "POST /accept/" + code.toLatin1()
                                                       + " HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n");
        QVERIFY2(large.startsWith("HTTP/1.1 413"), large.constData());
        const QByteArray other = rawExchange(port, "GET /nothing?a=1 HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(other.endsWith("Request for \"nothing?a=1\""));
    }
};

QTEST_MAIN(TestTransferProtocol)
#include "tst_transfer_protocol.moc"
