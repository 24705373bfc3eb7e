// Two instances' ends of a device transfer on 127.0.0.1: hello, code, poll, consent, the sealed
// payload and everything the endpoint must refuse.
#include "transfer_peers.h"

#include "components/toast/notification_list.h"
#include "components/toast/toast_center.h"
#include "server/http/http_client.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "transfer/transfer_cipher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>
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

// A sealed text posted for `code` by someone other than its sender; true for a 2xx answer.
bool postSealed(const QString& url, const QString& code, const SealedPayload& sealed)
{
    HttpClient client;
    HttpRequestOptions options;
    options.setHeader("Content-Type", "application/json");
    options.responseType = ResponseType::bytes;
    try {
        runTask(client.post(QUrl(url + QStringLiteral("/accept/") + code), transferEnvelope(sealed), options));
        return true;
    } catch (...) {
        return false;
    }
}

// The code of a "codes" answer.
QString issuedCode(const TransferResponse& answer)
{
    return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("code")).toString();
}

// A poll of `code` as the sender with `key` at `peer` sends it.
TransferRequest pollRequest(const QString& code, const QByteArray& key, const QHostAddress& peer = QHostAddress(QHostAddress::LocalHost),
                            const QString& name = QStringLiteral("BraveTiger"))
{
    TransferRequest r = request(QStringLiteral("codes/") + code, peer);
    r.query = pollQuery(helloNamed(name), key);
    return r;
}

QJsonObject objectOf(const TransferResponse& r) { return QJsonDocument::fromJson(r.body).object(); }

QByteArray base64Member(const QJsonObject& o, const char* key)
{
    return QByteArray::fromBase64(o.value(QLatin1String(key)).toString().toLatin1());
}

// Asks for `count` codes over real connections from `from`, a few at a time.
void askForCodes(quint16 port, const QHostAddress& from, int count)
{
    constexpr int kAtOnce = 4;
    for (int done = 0; done < count; done += kAtOnce) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < kAtOnce && done + i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            if (!socket->bind(from))
                return;
            QTcpSocket* s = socket.get();
            QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write("GET /codes HTTP/1.1\r\nHost: x\r\n\r\n"); });
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            s->connectToHost(QHostAddress::LocalHost, port);
            sockets.push_back(std::move(socket));
        }
        waitUntil([&] {
            return std::all_of(sockets.begin(), sockets.end(),
                               [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
        }, 8000);
    }
}

// Addresses that keep four codes bound each, polled with their keys, and burn every one the
// moment it is shown (its digits read) with a second key, then bind a new one in its place.
struct Burners {
    struct Bound {
        QString code;
        TransferKeyPair key;
    };
    struct Burner {
        QHostAddress address;
        std::vector<std::unique_ptr<Bound>> codes;
        int burnt = 0;
    };
    TransferHttpHandler& handler;
    std::vector<Burner> line;

    Burners(TransferHttpHandler& h, int count, const QString& net) : handler(h), line(static_cast<size_t>(count))
    {
        for (int b = 0; b < count; ++b)
            line[size_t(b)].address = QHostAddress(net.arg(b / 250).arg(b % 250 + 1));
    }
    // One second of every burner: each code polled, a shown one burnt and replaced at once.
    void act()
    {
        for (Burner& burner : line)
            act(burner);
    }
    void act(Burner& burner)
    {
        for (int replaced = 0; replaced < 2 * PairingCodes::kMaxCodesPerPeer; ++replaced) {
            while (burner.codes.size() < size_t(PairingCodes::kMaxCodesPerPeer)) {
                auto bound = std::make_unique<Bound>();
                bound->code = issuedCode(handler.handleTransferRequest(request("codes", burner.address)));
                burner.codes.push_back(std::move(bound));
            }
            bool burnt = false;
            for (auto it = burner.codes.begin(); it != burner.codes.end();) {
                const QJsonObject answer = objectOf(handler.handleTransferRequest(pollRequest((*it)->code, (*it)->key.publicKey(), burner.address)));
                const bool shown = answer.contains("publicKey");
                if (shown) {
                    handler.handleTransferRequest(pollRequest((*it)->code, TransferKeyPair().publicKey(), burner.address));
                    ++burner.burnt;
                }
                burnt = burnt || shown;
                it = shown || answer.value("status").toString() != QLatin1String("waiting") ? burner.codes.erase(it) : std::next(it);
            }
            if (!burnt)
                return;
        }
    }
    int burnt() const
    {
        int n = 0;
        for (const Burner& burner : line)
            n += burner.burnt;
        return n;
    }
};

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
        // six digits; a swapped key gives others
        const PairingReveal reveal{receiver.publicKey(), randomPairingNonce()};
        QCOMPARE(transferVerificationCode(code, reveal, sender.publicKey()).size(), 6);
        QVERIFY(transferVerificationCode(code, reveal, sender.publicKey())
                != transferVerificationCode(code, {TransferKeyPair().publicKey(), reveal.nonce}, sender.publicKey()));
    }

    // The whole road: probe, code, polls until the user accepts, the sending user's word on
    // the digits, the post, the decrypted text; both screens show the same digits, and the
    // endpoint closes after the one payload.
    void aTransferFromProbeToPayload()
    {
        TransferPeers peers;
        QVERIFY(peers.url().startsWith(QStringLiteral("http://127.0.0.1:")));
        const TransferProbe probe = runTask(peers.sender->probeTransferTarget(peers.url()));
        QVERIFY(!probe.state);
        QCOMPARE(probe.friendlyName, QStringLiteral("QuietRiver"));
        QVERIFY(waitUntil([] { return ToastCenter::instance().plainToastMessage() == "A new device has joined"; }));

        QVERIFY(runTask(peers.sender->requestPairingCode(peers.url())));
        const QString code = peers.sender->pairing()->code;
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(code).hasMatch());
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), 120));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode().has_value(); }));
        QCOMPARE(peers.receiver->pendingPeerName(), QStringLiteral("BraveTiger"));
        QVERIFY(waitUntil([&] { return !peers.sender->verificationCode().isEmpty(); }));
        QCOMPARE(peers.receiver->pendingVerificationCode(), peers.sender->verificationCode());
        QVERIFY(peers.sender->countdown() > 0);
        peers.receiver->acceptTransfer(code);
        QVERIFY(!peers.receiver->pendingPeerCode());
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::idle);
        QCOMPARE(peers.sender->countdown(), 0);

        // Accepted by the receiver, but the sending user has not said the digits match: nothing goes.
        const QByteArray payload = R"({"servers":[{"id":"1"}]})";
        QVERIFY(!runTask(peers.sender->postTransferData(peers.url(), payload)));
        QCOMPARE(peers.receiver->handler().stateOf(code), DataTransferState::idle);
        peers.sender->confirmPairing();
        QVERIFY(runTask(peers.sender->postTransferData(peers.url(), payload)));
        QVERIFY(waitUntil([&] { return !peers.decrypted.isEmpty(); }));
        QCOMPARE(peers.decrypted, QStringList{QString::fromUtf8(payload)});
        QCOMPARE(peers.receiver->handler().stateOf(code), DataTransferState::success);
        QVERIFY(!peers.receiver->handler().isServing());
    }

    // A post after the user refused, and a second post of a spent code, are not read; a
    // tampered text is refused with an error and the "Failed" toast.
    void refusedAndTamperedPostsAreNotRead()
    {
        TransferPeers peers;
        QVERIFY(runTask(peers.sender->requestPairingCode(peers.url())));
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), 120));
        QVERIFY(waitUntil([&] { return !peers.sender->verificationCode().isEmpty(); }));
        peers.sender->confirmPairing();
        peers.receiver->rejectTransfer();
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::reject);
        QVERIFY(!runTask(peers.sender->postTransferData(peers.url(), "{}")));

        TransferPeers again;
        QVERIFY(runTask(again.sender->requestPairingCode(again.url())));
        const QString code = again.sender->pairing()->code;
        Running<DataTransferState> second(again.sender->pollPairingCode(again.url(), 120));
        QVERIFY(waitUntil([&] { return again.receiver->pendingPeerCode() == code; }));
        again.receiver->acceptTransfer(code);
        QVERIFY(waitUntil([&] { return second.result.has_value(); }));
        again.sender->confirmPairing();
        // a text sealed under another key does not open
        const int errorsBefore = ToastCenter::instance().notifications()->count();
        QVERIFY(!postSealed(again.url(), code,
                            sealTransferPayload(TransferKeyPair().sessionKey(TransferKeyPair().publicKey(), code), "{}", code)));
        QVERIFY(waitUntil([&] { return ToastCenter::instance().notifications()->count() > errorsBefore; }));
        // the code is spent: the genuine text is not taken after it
        QVERIFY(!runTask(again.sender->postTransferData(again.url(), "{}")));
        QVERIFY(again.decrypted.isEmpty());
        QVERIFY(again.receiver->handler().isServing());
    }

    // Codes nobody issued, codes of another address, other keys and old codes raise no prompt.
    void onlyIssuedCodesOfTheAskerPrompt()
    {
        ManualSteadyClock clock;
        TransferHttpHandler handler(clock);
        QStringList prompts;
        handler.pairingRequestHandler = [&](const QString& code, const TransferHello&, const QString&) {
            prompts << code;
            return true;
        };
        const TransferHello hello = helloNamed(QStringLiteral("BraveTiger"));
        TransferKeyPair sender;

        TransferRequest never = request(QStringLiteral("codes/") + newPairingCode());
        never.query = pollQuery(hello, sender.publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(never)), QStringLiteral("reject"));

        const QString code = issuedCode(handler.handleTransferRequest(request("codes")));
        TransferRequest poll = request(QStringLiteral("codes/") + code);
        poll.query = pollQuery(hello, sender.publicKey());
        TransferRequest stranger = poll;
        stranger.peer = QHostAddress(QStringLiteral("127.0.0.2"));
        QCOMPARE(statusOf(handler.handleTransferRequest(stranger)), QStringLiteral("reject"));
        QVERIFY(prompts.isEmpty());

        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("waiting"));
        QCOMPARE(prompts, QStringList{code});
        QCOMPARE(handler.shownCode(), code);
        // another key on the same code burns it
        TransferRequest otherKey = poll;
        otherKey.query = pollQuery(hello, TransferKeyPair().publicKey());
        handler.handleTransferRequest(otherKey);
        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("reject"));
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(handler.shownCode(), std::nullopt);

        // five minutes after it was issued a code is gone
        const QString late = issuedCode(handler.handleTransferRequest(request("codes")));
        clock.advance(PairingCodes::kLifetime);
        TransferRequest latePoll = request(QStringLiteral("codes/") + late);
        latePoll.query = pollQuery(hello, sender.publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(latePoll)), QStringLiteral("reject"));
        handler.acceptPairing(late);
        QCOMPARE(handler.stateOf(late), std::nullopt);
        QCOMPARE(prompts.size(), 1);
    }

    // While one code is accepted, polls of other codes answer without a prompt; a code that was
    // never shown cannot be accepted.
    void anAcceptedCodeHoldsOffOthers()
    {
        TransferHttpHandler handler;
        int prompts = 0;
        handler.pairingRequestHandler = [&](const QString&, const TransferHello&, const QString&) { return ++prompts > 0; };
        const QString first = issuedCode(handler.handleTransferRequest(request("codes")));
        const QString second = issuedCode(handler.handleTransferRequest(request("codes")));
        handler.acceptPairing(first);
        QCOMPARE(handler.stateOf(first), DataTransferState::waiting);
        TransferRequest poll = request(QStringLiteral("codes/") + first);
        poll.query = pollQuery(helloNamed("A"), TransferKeyPair().publicKey());
        handler.handleTransferRequest(poll);
        QCOMPARE(prompts, 1);
        handler.acceptPairing(first);
        QCOMPARE(handler.stateOf(first), DataTransferState::idle);
        poll = request(QStringLiteral("codes/") + second);
        poll.query = pollQuery(helloNamed("A"), TransferKeyPair().publicKey());
        QCOMPARE(statusOf(handler.handleTransferRequest(poll)), QStringLiteral("waiting"));
        QCOMPARE(prompts, 1);
        QCOMPARE(handler.handleTransferRequest(request("accept/" + first)).body.left(13), QByteArray("Request for \""));
    }

    // An older sender is refused by the receiver; a newer target is too new for the sender.
    void buildNumbersDecide()
    {
        TransferPeers peers;
        TransferSender old(helloNamed(QStringLiteral("OldFox"), QStringLiteral("x")));
        old.setPollIntervalMs(20);
        QVERIFY(runTask(old.requestPairingCode(peers.url())));
        QCOMPARE(runTask(old.pollPairingCode(peers.url(), 120)), DataTransferState::reject);
        QVERIFY(!peers.receiver->pendingPeerCode());

        TransferSender older(helloNamed(QStringLiteral("OldFox"), QStringLiteral("99")));
        const TransferProbe probe = runTask(older.probeTransferTarget(peers.url()));
        QCOMPARE(probe.state, DataTransferState::lowVersion);
        // nothing listening there
        QCOMPARE(runTask(older.probeTransferTarget(QStringLiteral("http://127.0.0.1:9"))).state, DataTransferState::unsupported);
    }

    // The consent time runs from the prompt: a sender polling every second does not keep it
    // open; 100 s after it was shown it counts as refused and the prompt goes.
    void theConsentTimeRunsFromThePromptNotThePolls()
    {
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        LogCapture logs;
        TransferKeyPair key;
        const QString code = issuedCode(handler.handleTransferRequest(request("codes")));
        QVERIFY(objectOf(handler.handleTransferRequest(pollRequest(code, key.publicKey()))).contains("publicKey"));
        QCOMPARE(peers.receiver->pendingPeerCode(), code);
        for (int second = 1; second < 100; ++second) {
            peers.clock.advance(std::chrono::seconds(1));
            QCOMPARE(statusOf(handler.handleTransferRequest(pollRequest(code, key.publicKey()))), QStringLiteral("waiting"));
        }
        QCOMPARE(peers.receiver->pendingPeerCode(), code);
        peers.clock.advance(std::chrono::seconds(1));
        QCOMPARE(statusOf(handler.handleTransferRequest(pollRequest(code, key.publicKey()))), QStringLiteral("reject"));
        QCOMPARE(peers.receiver->pendingPeerCode(), std::nullopt);
        QVERIFY(logs.contains(QStringLiteral("的数据超时"), true));
    }

    // Someone grinding for matching digits: a new code, a poll that gets it shown and its key
    // revealed, a second key that burns it (or the person refusing each at once), again and
    // again for ten minutes of the clock, from a new address each time it is turned away. The
    // prompts, and with them the digits it can try, come a few a minute; the log holds one
    // line each.
    void grindingBuysAFewDigitsAMinute_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("most");
        // unanswered prompts: one per pause
        QTest::newRow("burnt, a new address after each") << false << 10 * 60 / int(PairingOffers::kPause.count()) + 1;
        // answered ones: the cap of a minute
        QTest::newRow("refused at once, from new addresses") << true << 10 * PairingOffers::kMaxPerMinute;
    }
    void grindingBuysAFewDigitsAMinute()
    {
        QFETCH(bool, answered);
        QFETCH(int, most);
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        LogCapture logs;
        int reveals = 0;
        for (int i = 0; i < 1200; ++i) {
            // a burning grinder moves on to a fresh address once the one it burnt from is out
            const QHostAddress grinder(answered ? QStringLiteral("10.7.%1.%2").arg(i / 200).arg(i % 200 + 1)
                                                : QStringLiteral("10.8.0.%1").arg(reveals + 1));
            const QString code = issuedCode(handler.handleTransferRequest(request("codes", grinder)));
            if (objectOf(handler.handleTransferRequest(pollRequest(code, TransferKeyPair().publicKey(), grinder))).contains("publicKey"))
                ++reveals;
            if (answered)
                peers.receiver->rejectTransfer(code);
            else
                handler.handleTransferRequest(pollRequest(code, TransferKeyPair().publicKey(), grinder));
            peers.clock.advance(std::chrono::milliseconds(500));
        }
        QVERIFY2(reveals >= 2 && reveals <= most, qPrintable(QString::number(reveals)));
        QVERIFY2(logs.count(QStringLiteral("等待用户同意接收"), true) == reveals, qPrintable(logs.dump().left(2000)));
        // a refusal of one kind is written once for its address
        QVERIFY2(logs.entries().size() <= 3 * reveals + 3, qPrintable(QString::number(logs.entries().size())));
    }

    // A host that takes the prompt again after each Reject: refused once, it is not shown again
    // while the receiver runs. Whoever polls meanwhile waits in line, in the order it first
    // polled, and the receiver tells how many wait.
    void aRefusedPeerIsNotShownAgainAndOthersWaitTheirTurn()
    {
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        const QHostAddress intruder(QStringLiteral("127.0.0.3"));
        const QHostAddress honest(QStringLiteral("127.0.0.4"));
        const QHostAddress third(QStringLiteral("127.0.0.5"));
        TransferKeyPair honestKey;
        TransferKeyPair thirdKey;
        const QString taken = issuedCode(handler.handleTransferRequest(request("codes", intruder)));
        handler.handleTransferRequest(pollRequest(taken, TransferKeyPair().publicKey(), intruder, QStringLiteral("BraveTiger")));
        QCOMPARE(peers.receiver->pendingPeerAddress(), intruder.toString());
        QCOMPARE(peers.receiver->waitingPeers(), 0);

        QSignalSpy changed(peers.receiver.get(), &TransferReceiver::changed);
        const QString honestCode = issuedCode(handler.handleTransferRequest(request("codes", honest)));
        QVERIFY(!objectOf(handler.handleTransferRequest(pollRequest(honestCode, honestKey.publicKey(), honest))).contains("publicKey"));
        QVERIFY(changed.wait(2000));
        QCOMPARE(peers.receiver->waitingPeers(), 1);
        const QString thirdCode = issuedCode(handler.handleTransferRequest(request("codes", third)));
        handler.handleTransferRequest(pollRequest(thirdCode, thirdKey.publicKey(), third));
        QCOMPARE(peers.receiver->waitingPeers(), 2);

        peers.receiver->rejectTransfer(taken);
        for (int again = 0; again < 20; ++again) {
            const QString retake = issuedCode(handler.handleTransferRequest(request("codes", intruder)));
            QCOMPARE(statusOf(handler.handleTransferRequest(pollRequest(retake, TransferKeyPair().publicKey(), intruder))),
                     QStringLiteral("reject"));
            // the third polled later than the honest one: it waits
            QVERIFY(!objectOf(handler.handleTransferRequest(pollRequest(thirdCode, thirdKey.publicKey(), third))).contains("publicKey"));
            QCOMPARE(peers.receiver->pendingPeerCode(), std::nullopt);
        }
        QVERIFY(objectOf(handler.handleTransferRequest(pollRequest(honestCode, honestKey.publicKey(), honest))).contains("publicKey"));
        QCOMPARE(peers.receiver->pendingPeerAddress(), honest.toString());
        QCOMPARE(peers.receiver->waitingPeers(), 1);
        // a sender in line that stops polling leaves it
        peers.clock.advance(TransferHttpHandler::kInLineFor);
        QCOMPARE(peers.receiver->waitingPeers(), 0);
    }

    // Addresses there before an honest sender, each keeping four codes bound and burning every
    // one the moment it is shown (its digits read), then taking a new one. The honest sender,
    // polling once a second, is shown within its 120 s: an address holds one place in line
    // however many codes it binds, and one that burnt a shown code is out of it. Meanwhile the
    // receiver counts who waits and who was turned away.
    void burnersAheadOfAnHonestSenderLetItThrough_data()
    {
        QTest::addColumn<int>("burners");
        QTest::newRow("one address") << 1;
        QTest::newRow("two addresses") << 2;
        QTest::newRow("four addresses") << 4;
    }
    void burnersAheadOfAnHonestSenderLetItThrough()
    {
        QFETCH(int, burners);
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        Burners line(handler, burners, QStringLiteral("127.1.%1.%2"));
        line.act();
        peers.clock.advance(std::chrono::seconds(1));

        const QHostAddress honest(QStringLiteral("127.0.0.9"));
        TransferKeyPair honestKey;
        const QString honestCode = issuedCode(handler.handleTransferRequest(request("codes", honest)));
        int shownAfter = -1;
        int mostWaiting = 0;
        for (int second = 0; second <= 120 && shownAfter < 0; ++second) {
            line.act();
            if (objectOf(handler.handleTransferRequest(pollRequest(honestCode, honestKey.publicKey(), honest))).contains("publicKey"))
                shownAfter = second;
            else if (!peers.receiver->pendingPeerCode())
                mostWaiting = std::max(mostWaiting, peers.receiver->waitingPeers());
            peers.clock.advance(std::chrono::seconds(1));
        }
        qInfo("%d burning addresses: the honest sender was shown after %d s", burners, shownAfter);
        QVERIFY2(shownAfter >= 0, "the honest sender was not shown within its 120 s");
        QCOMPARE(peers.receiver->pendingPeerAddress(), honest.toString());
        // each burner got one prompt, and was turned away for what it did with it
        for (const Burners::Burner& burner : line.line)
            QCOMPARE(burner.burnt, 1);
        QCOMPARE(peers.receiver->turnedAwayPeers(), burners);
        // while no one was asked, the honest sender was counted as waiting
        QVERIFY(mostWaiting >= 1);
    }

    // Any number of addresses ahead of it, burning prompts as fast as the pace lets them: the
    // receive page lists who waits, and the person asks about the device they know at once.
    // Five senders in a row pair, each within seconds of its 120; the burners get the pace's
    // few prompts a minute and no more, and the person's are the only ones beyond it.
    void thePersonAsksAboutTheirDeviceAheadOfAnyNumberOfBurners_data()
    {
        QTest::addColumn<int>("burners");
        QTest::newRow("8 addresses") << 8;
        QTest::newRow("32 addresses") << 32;
    }
    void thePersonAsksAboutTheirDeviceAheadOfAnyNumberOfBurners()
    {
        QFETCH(int, burners);
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        int burntBefore = 0;
        QList<int> pairedAfter;
        for (int attempt = 0; attempt < 5; ++attempt) {
            // fresh addresses each time: those of the last attempt were turned away
            Burners line(handler, burners, QStringLiteral("10.%1.").arg(attempt + 1) + QStringLiteral("%1.%2"));
            line.act();
            peers.clock.advance(std::chrono::seconds(1));
            const QHostAddress honest(QStringLiteral("127.0.0.%1").arg(attempt + 9));
            TransferKeyPair honestKey;
            const QString honestCode = issuedCode(handler.handleTransferRequest(request("codes", honest)));
            const QString name = QStringLiteral("Sender%1").arg(attempt);
            int shownAfter = -1;
            for (int second = 0; second <= 120 && shownAfter < 0; ++second) {
                line.act();
                const QJsonObject answer = objectOf(handler.handleTransferRequest(pollRequest(honestCode, honestKey.publicKey(), honest, name)));
                if (answer.contains("publicKey")) {
                    shownAfter = second;
                    break;
                }
                // the person: sees the device in the list, with the name and address its screen shows
                const QList<WaitingSender> waiting = peers.receiver->waitingSenders();
                if (!peers.receiver->pendingPeerCode()
                    && std::any_of(waiting.begin(), waiting.end(),
                                   [&](const WaitingSender& w) { return w.peer == honest && w.name == name; }))
                    peers.receiver->askNow(honest.toString());
                peers.clock.advance(std::chrono::seconds(1));
            }
            QVERIFY2(shownAfter >= 0, qPrintable(QStringLiteral("attempt %1 was not shown within its 120 s").arg(attempt + 1)));
            QCOMPARE(peers.receiver->pendingPeerAddress(), honest.toString());
            peers.receiver->acceptTransfer(honestCode);
            QCOMPARE(handler.stateOf(honestCode), DataTransferState::idle);
            pairedAfter << shownAfter;
            // the burners got no more prompts than the pace allows over the attempt
            const int burnt = line.burnt();
            QVERIFY2(burnt <= (shownAfter / 60 + 1) * PairingOffers::kMaxPerMinute, qPrintable(QString::number(burnt)));
            burntBefore += burnt;
            // the accepted code was posted (or given up): the next attempt may be asked
            handler.rejectPairing(honestCode);
            peers.clock.advance(PairingCodes::kLifetime);
        }
        QStringList after;
        for (const int seconds : pairedAfter)
            after << QString::number(seconds);
        qInfo("%d burning addresses: five senders asked about after %s s; %d prompts burnt", burners,
              qPrintable(after.join(u'/')), burntBefore);
        for (int s : pairedAfter)
            QVERIFY(s <= 3);
    }

    // A full table makes room from the address that holds the most codes: addresses binding codes
    // by the hundred do not push out the one code of a sender that waits.
    void aFullTableMakesRoomFromTheBiggestHolder()
    {
        ManualSteadyClock clock;
        PairingCodes codes(clock);
        const QHostAddress honest(QStringLiteral("127.0.0.9"));
        const QString kept = codes.issue(honest);
        clock.advance(std::chrono::seconds(1));
        for (int round = 0; round < 4; ++round)
            for (int a = 0; a < 200; ++a) {
                codes.issue(QHostAddress(QStringLiteral("10.0.%1.%2").arg(a / 250).arg(a % 250 + 1)));
                clock.advance(std::chrono::milliseconds(1));
            }
        QCOMPARE(codes.size(), PairingCodes::kMaxCodes);
        QVERIFY(codes.find(kept));
        QCOMPARE(codes.countFor(honest), 1);
        // and no address holds more than another by more than one
        int most = 0;
        int fewest = PairingCodes::kMaxCodesPerPeer;
        for (int a = 0; a < 200; ++a) {
            const int held = codes.countFor(QHostAddress(QStringLiteral("10.0.%1.%2").arg(a / 250).arg(a % 250 + 1)));
            most = std::max(most, held);
            fewest = std::min(fewest, held);
        }
        QVERIFY2(most - fewest <= 1, qPrintable(QStringLiteral("%1 to %2").arg(fewest).arg(most)));
    }

    // Refused or caught burning, an address stays away for the program's run: the receive page
    // opened again (a new receiver with the program's options) does not ask about it, and says
    // so, until the person lets it try again.
    void aTurnedAwayAddressStaysAwayWhenThePageOpensAgain()
    {
        TurnedAwayPeers::ofThisRun()->clear();
        const auto open = [] {
            TransferReceiverOptions options = TransferReceiverOptions::programDefaults();
            options.lanAddress = [] { return std::optional(QHostAddress(QHostAddress::LocalHost)); };
            return std::make_unique<TransferReceiver>([](const QString&) {}, options, helloNamed(QStringLiteral("QuietRiver")));
        };
        const QHostAddress intruder(QStringLiteral("127.0.0.3"));
        const QHostAddress burner(QStringLiteral("127.0.0.4"));
        const auto prompt = [](TransferReceiver& receiver, const QHostAddress& from) {
            TransferHttpHandler& handler = receiver.handler();
            TransferKeyPair key;
            const QString code = issuedCode(handler.handleTransferRequest(request("codes", from)));
            const bool shown = objectOf(handler.handleTransferRequest(pollRequest(code, key.publicKey(), from))).contains("publicKey");
            return std::pair{code, shown};
        };
        {
            const auto receiver = open();
            const auto [refused, shown] = prompt(*receiver, intruder);
            QVERIFY(shown);
            receiver->rejectTransfer(refused);
            const auto [burnt, alsoShown] = prompt(*receiver, burner);
            QVERIFY(alsoShown);
            receiver->handler().handleTransferRequest(pollRequest(burnt, TransferKeyPair().publicKey(), burner));
            QCOMPARE(receiver->turnedAwayPeers(), 2);
        }
        const auto again = open();
        QCOMPARE(again->turnedAwayPeers(), 2);
        for (const QHostAddress& from : {intruder, burner}) {
            const auto [code, shown] = prompt(*again, from);
            QVERIFY(!shown);
            QCOMPARE(again->handler().stateOf(code), DataTransferState::reject);
        }
        again->letTurnedAwayTryAgain();
        QCOMPARE(again->turnedAwayPeers(), 0);
        QVERIFY(prompt(*again, intruder).second);
        TurnedAwayPeers::ofThisRun()->clear();
    }

    // The sender waits 120 s of its clock for the receiving user, not 120 answers: a relay that
    // holds each answer back does not stretch it, and an "idle" that comes after the wait is
    // over sends nothing.
    void theSendersWaitIsTimeNotPolls_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("lateBySeconds");
        QTest::addColumn<int>("polls");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("waiting, each answer 9 s late") << "waiting" << 9 << 14 << false;
        QTest::newRow("idle, after the wait") << "idle" << 121 << 1 << false;
        QTest::newRow("idle, in time") << "idle" << 9 << 1 << true;
    }
    void theSendersWaitIsTimeNotPolls()
    {
        QFETCH(QString, status);
        QFETCH(int, lateBySeconds);
        QFETCH(int, polls);
        QFETCH(bool, accepted);
        ManualSteadyClock clock;
        FakeReceiver fake;
        fake.status = status;
        fake.beforeAnswer = [&] { clock.advance(std::chrono::seconds(lateBySeconds)); };
        TransferSender sender(helloNamed(QStringLiteral("BraveTiger")), clock);
        sender.setPollIntervalMs(5);
        QVERIFY(runTask(sender.requestPairingCode(fake.url())));
        QList<int> countdowns;
        connect(&sender, &TransferSender::changed, this, [&] {
            if (countdowns.isEmpty() || countdowns.last() != sender.countdown())
                countdowns << sender.countdown();
        });
        const DataTransferState end = runTask(sender.pollPairingCode(fake.url(), 120));
        QCOMPARE(end, accepted ? DataTransferState::idle : DataTransferState::reject);
        QCOMPARE(fake.http.requestCount(QStringLiteral("/codes/") + fake.code), polls);
        QCOMPARE(sender.countdown(), 0);
        if (status == QLatin1String("waiting"))
            QCOMPARE(countdowns.mid(0, 3), (QList<int>{120, 111, 102}));
        sender.confirmPairing();
        QCOMPARE(runTask(sender.postTransferData(fake.url(), "{}")), accepted);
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
        TransferRequest poll = request(QStringLiteral("codes/") + code);
        poll.query = pollQuery(helloNamed(QStringLiteral("BraveTiger")), TransferKeyPair().publicKey());
        peers.receiver->handler().handleTransferRequest(poll);
        peers.receiver->acceptTransfer(code);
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
    // What someone in between can do with the digits. The code's answer shows no key, only a
    // commitment; the key it commits to is revealed once a sender's key is bound to the code.
    // A second key burns the code: one key, one set of digits, per pairing, however many keys
    // it tries after it has seen the reveal.
    void theReceiversKeyStaysHiddenUntilTheSendersIsBound()
    {
        TransferHttpHandler handler;
        int prompts = 0;
        handler.pairingRequestHandler = [&](const QString&, const TransferHello&, const QString&) { return ++prompts > 0; };
        const QJsonObject answer = objectOf(handler.handleTransferRequest(request("codes")));
        QCOMPARE(answer.keys(), (QStringList{"code", "commitment", "status"}));
        const QString code = answer.value("code").toString();
        const QByteArray commitment = base64Member(answer, "commitment");

        TransferKeyPair guess;
        const QJsonObject first = objectOf(handler.handleTransferRequest(pollRequest(code, guess.publicKey())));
        const PairingReveal reveal{base64Member(first, "publicKey"), base64Member(first, "nonce")};
        QVERIFY(revealMatchesCommitment(code, reveal, commitment));
        const QString shown = transferVerificationCode(code, reveal, guess.publicKey());
        QCOMPARE(handler.entry(code)->verificationCode, shown);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject again = objectOf(handler.handleTransferRequest(pollRequest(code, TransferKeyPair().publicKey())));
            QVERIFY(!again.contains("publicKey"));
            QVERIFY(!again.contains("nonce"));
        }
        QCOMPARE(handler.stateOf(code), DataTransferState::reject);
        QCOMPARE(prompts, 1);
        // The commitment binds: no other key, and no other nonce, answers to it.
        QVERIFY(!revealMatchesCommitment(code, {TransferKeyPair().publicKey(), reveal.nonce}, commitment));
        QVERIFY(!revealMatchesCommitment(code, {reveal.publicKey, randomPairingNonce()}, commitment));
    }

    // The sender facing someone in between: it takes only the key the receiver committed to
    // before it saw the sender's. A key picked after that (a search for matching digits) is
    // refused at its first reveal; no digits are shown and nothing can be posted.
    void aSenderTakesOnlyTheCommittedKey_data()
    {
        QTest::addColumn<int>("reveal");
        QTest::addColumn<bool>("commits");
        QTest::addColumn<bool>("digitsShown");
        QTest::newRow("the committed key") << int(FakeReceiver::Reveal::committed) << true << true;
        QTest::newRow("a key picked after the sender's") << int(FakeReceiver::Reveal::otherKey) << true << false;
        QTest::newRow("the committed key, another nonce") << int(FakeReceiver::Reveal::otherNonce) << true << false;
        QTest::newRow("no commitment in the code answer") << int(FakeReceiver::Reveal::committed) << false << false;
    }
    void aSenderTakesOnlyTheCommittedKey()
    {
        QFETCH(int, reveal);
        QFETCH(bool, commits);
        QFETCH(bool, digitsShown);
        FakeReceiver fake;
        fake.reveal = FakeReceiver::Reveal(reveal);
        fake.commits = commits;
        TransferSender sender(helloNamed(QStringLiteral("BraveTiger")));
        sender.setPollIntervalMs(20);
        QCOMPARE(runTask(sender.requestPairingCode(fake.url())), commits);
        if (commits) {
            const DataTransferState end = runTask(sender.pollPairingCode(fake.url(), 120));
            QCOMPARE(end, digitsShown ? DataTransferState::idle : DataTransferState::reject);
            // refused at the first reveal: one poll, one guess
            QCOMPARE(fake.revealedKeys.size(), 1);
        }
        QCOMPARE(sender.verificationCode().isEmpty(), !digitsShown);
        if (digitsShown)
            QCOMPARE(sender.verificationCode(), fake.digitsForLastPoll());
        sender.confirmPairing();
        QCOMPARE(runTask(sender.postTransferData(fake.url(), "{}")), digitsShown);
        QCOMPARE(fake.posts(), digitsShown ? 1 : 0);
    }

    // A receiver that says "idle" at once gets nothing until the sending user has said that
    // both screens show the same digits; a "no" sends nothing at all.
    void anIdleReceiverGetsNothingBeforeTheSendingUserConfirms_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("digits confirmed") << true;
        QTest::newRow("digits refused") << false;
    }
    void anIdleReceiverGetsNothingBeforeTheSendingUserConfirms()
    {
        QFETCH(bool, confirm);
        FakeReceiver fake;
        TransferSender sender(helloNamed(QStringLiteral("BraveTiger")));
        QVERIFY(runTask(sender.requestPairingCode(fake.url())));
        QCOMPARE(runTask(sender.pollPairingCode(fake.url(), 120)), DataTransferState::idle);
        const QByteArray payload = R"({"servers":[{"id":"1","password":"s3cret"}]})";
        QVERIFY(!runTask(sender.postTransferData(fake.url(), payload)));
        QCOMPARE(fake.posts(), 0);
        if (confirm)
            sender.confirmPairing();
        else
            sender.cancelPairing();
        sender.confirmPairing(); // a later press does not overturn a "no"
        QCOMPARE(runTask(sender.postTransferData(fake.url(), payload)), confirm);
        QCOMPARE(fake.posts(), confirm ? 1 : 0);
        if (confirm)
            QCOMPARE(fake.openedPost(), std::optional(payload));
    }

    // One pairing at a time: a second address polling its own code under the same name raises
    // no prompt, sees no key and changes neither the name nor the digits; Accept takes the code
    // it names and no other.
    void onePairingAtATime()
    {
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        const QHostAddress a(QStringLiteral("127.0.0.1"));
        const QHostAddress b(QStringLiteral("127.0.0.2"));
        TransferKeyPair keyA;
        TransferKeyPair keyB;
        const QString first = issuedCode(handler.handleTransferRequest(request("codes", a)));
        const QString second = issuedCode(handler.handleTransferRequest(request("codes", b)));
        QVERIFY(objectOf(handler.handleTransferRequest(pollRequest(first, keyA.publicKey(), a))).contains("publicKey"));
        QCOMPARE(peers.receiver->pendingPeerCode(), first);
        const QString digits = peers.receiver->pendingVerificationCode();
        for (int i = 0; i < 5; ++i) {
            const QJsonObject other = objectOf(handler.handleTransferRequest(pollRequest(second, keyB.publicKey(), b)));
            QCOMPARE(other.value("status").toString(), QStringLiteral("waiting"));
            QVERIFY(!other.contains("publicKey"));
            handler.handleTransferRequest(pollRequest(first, keyA.publicKey(), a));
            QCOMPARE(peers.receiver->pendingPeerCode(), first);
            QCOMPARE(peers.receiver->pendingVerificationCode(), digits);
        }
        peers.receiver->acceptTransfer(second);
        QCOMPARE(handler.stateOf(first), DataTransferState::waiting);
        QCOMPARE(handler.stateOf(second), DataTransferState::waiting);
        peers.receiver->acceptTransfer(first);
        QCOMPARE(handler.stateOf(first), DataTransferState::idle);
        QCOMPARE(handler.stateOf(second), DataTransferState::waiting);
        handler.handleTransferRequest(pollRequest(second, keyB.publicKey(), b));
        QCOMPARE(peers.receiver->pendingPeerCode(), std::nullopt);
    }

    // One other address asks for 2,000 codes and holds 64 connections that send nothing: the
    // accepted code of the transfer in progress stays, the sender gets in and its payload
    // arrives, the other address keeps a few codes only and its silent connections are closed.
    void aFloodFromOnePeerLeavesATransferInProgress()
    {
        TransferPeers peers;
        TransferHttpHandler& handler = peers.receiver->handler();
        QVERIFY(runTask(peers.sender->requestPairingCode(peers.url())));
        const QString code = peers.sender->pairing()->code;
        Running<DataTransferState> poll(peers.sender->pollPairingCode(peers.url(), 120));
        QVERIFY(waitUntil([&] { return peers.receiver->pendingPeerCode() == code; }));
        peers.receiver->acceptTransfer(code);
        QVERIFY(waitUntil([&] { return poll.result.has_value(); }));
        QCOMPARE(*poll.result, DataTransferState::idle);

        const quint16 port = quint16(*handler.port());
        const QHostAddress other(QStringLiteral("127.0.0.2"));
        askForCodes(port, other, 2000);
        QVERIFY(handler.codes().countFor(other) <= PairingCodes::kMaxCodesPerPeer);
        QVERIFY(handler.codes().countFor(other) > 0);
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 64; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QVERIFY(socket->bind(other));
            socket->connectToHost(QHostAddress::LocalHost, port);
            silent.push_back(std::move(socket));
        }
        QVERIFY(waitUntil([&] {
            return std::all_of(silent.begin(), silent.end(), [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
        }));
        QCOMPARE(handler.stateOf(code), DataTransferState::idle);

        peers.sender->confirmPairing();
        QVERIFY(runTask(peers.sender->postTransferData(peers.url(), R"({"servers":[]})")));
        QVERIFY(waitUntil([&] { return !peers.decrypted.isEmpty(); }));
        QVERIFY(waitUntil([&] {
            return std::all_of(silent.begin(), silent.end(), [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
        }, 15000));
    }

    // "A new device has joined" once for each address, however often it asks for the hello.
    void oneJoinToastPerPeer()
    {
        TransferPeers peers;
        int toasts = 0;
        const auto counting = connect(&ToastCenter::instance(), &ToastCenter::plainToastChanged, this, [&] {
            if (ToastCenter::instance().plainToastShown() && ToastCenter::instance().plainToastMessage() == "A new device has joined")
                ++toasts;
        });
        for (const char* peer : {"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.2"})
            QCOMPARE(peers.receiver->handler().handleTransferRequest(request("", QHostAddress(QString::fromLatin1(peer)))).status, 200);
        disconnect(counting);
        QCOMPARE(toasts, 2);
    }

    // Without a LAN address no endpoint runs, and the receiver says so; it looks again and
    // starts once an address is there.
    void aReceiverWithoutALanAddressLooksAgain()
    {
        std::optional<QHostAddress> lan;
        TransferReceiverOptions options;
        options.lanAddress = [&lan] { return lan; };
        options.lanRetry = std::chrono::milliseconds(50);
        TransferReceiver receiver([](const QString&) {}, options, helloNamed(QStringLiteral("QuietRiver")));
        QVERIFY(waitUntil([&] { return receiver.noLanAddress(); }));
        QVERIFY(!receiver.handler().isServing());
        QVERIFY(receiver.address().isEmpty());
        lan = QHostAddress(QHostAddress::LocalHost);
        QVERIFY(waitUntil([&] { return !receiver.address().isEmpty(); }));
        QVERIFY(!receiver.noLanAddress());
    }
};

QTEST_MAIN(TestTransferProtocol)
#include "tst_transfer_protocol.moc"
