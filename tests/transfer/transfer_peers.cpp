/*
 * Sets up both ends of a transfer for tests: a real receiver with a real sender, or a scripted
 * HTTP endpoint that stands in for the receiver. The scripted one reads its public fields anew on
 * each request, so a test can change its behaviour between polls. It remembers the sender's key
 * from the latest poll, and the digits and the opened payload are worked out from that key.
 */
#include "transfer_peers.h"

#include "support/run_task.h"
#include "transfer/transfer_cipher.h"

#include <QJsonObject>

namespace velorin::test {

TransferHello helloNamed(const QString& name, const QString& build)
{
    TransferHello hello;
    hello.clientName = QStringLiteral("Velorin");
    hello.clientVersion = QStringLiteral("1.0.0");
    hello.buildNumber = build;
    hello.friendlyName = name;
    hello.settingsVersion = 1;
    return hello;
}

TransferPeers::TransferPeers(std::chrono::milliseconds consent, const QString& receiverBuild)
{
    TransferReceiverOptions options;
    options.lanAddress = [] { return std::optional(QHostAddress(QHostAddress::LocalHost)); };
    options.consentTimeout = consent;
    // The receiver gets a pointer to this object's clock, which is declared before it and so
    // outlives it.
    options.clock = &clock;
    options.icon = QByteArray("icon");
    receiver = std::make_unique<TransferReceiver>([this](const QString& text) { decrypted << text; }, options,
                                                  helloNamed(QStringLiteral("QuietRiver"), receiverBuild));
    sender = std::make_unique<TransferSender>(helloNamed(QStringLiteral("BraveTiger")));
    sender->setPollIntervalMs(20);
    // The address is not there at once; url() is empty until the receiver has one.
    waitUntil([this] { return !receiver->address().isEmpty(); });
}

FakeReceiver::FakeReceiver()
{
    http.route("GET", QStringLiteral("/"), FakeReply::json(helloNamed(QStringLiteral("FakeFalcon")).toJson()));
    http.route("GET", QStringLiteral("/codes"), [this](const RecordedRequest&) {
        QJsonObject answer{{"code", code}, {"status", "waiting"}};
        // The commitment covers the committed key and nonce whatever `reveal` says, so revealing
        // another key or nonce later doesn't match it.
        if (commits)
            answer.insert("commitment", QString::fromLatin1(pairingCommitment(code, {committedKeys.publicKey(), nonce}).toBase64()));
        return FakeReply::json(QJsonDocument(answer));
    });
    http.route("GET", QStringLiteral("/codes/*"), [this](const RecordedRequest& request) {
        // Stored before beforeAnswer runs, so that hook can already call digitsForLastPoll().
        m_senderKey = QByteArray::fromBase64(request.query(QStringLiteral("publicKey")).toLatin1());
        if (beforeAnswer)
            beforeAnswer();
        QJsonObject answer{{"code", code}, {"status", status}};
        QByteArray key = committedKeys.publicKey();
        QByteArray sentNonce = nonce;
        if (reveal == Reveal::otherKey) {
            // A key picked now that the sender's is known: what a search for matching digits tries.
            m_chosen.push_back(std::make_unique<TransferKeyPair>());
            key = m_chosen.back()->publicKey();
        } else if (reveal == Reveal::otherNonce) {
            // The key stays the committed one; only the nonce differs from the commitment.
            sentNonce = randomPairingNonce();
        }
        if (reveal != Reveal::nothing) {
            revealedKeys << key;
            answer.insert("publicKey", QString::fromLatin1(key.toBase64()));
            answer.insert("nonce", QString::fromLatin1(sentNonce.toBase64()));
        }
        return FakeReply::json(QJsonDocument(answer));
    });
    http.route("POST", QStringLiteral("/accept/*"), FakeReply::ok());
}

// Needs a poll first, as the sender's key comes from there. It uses the committed pair even when
// something else was revealed.
QString FakeReceiver::digitsForLastPoll() const
{
    return transferVerificationCode(code, {committedKeys.publicKey(), nonce}, m_senderKey);
}

// No post, an unreadable envelope and a payload that doesn't open all give the same empty result;
// posts() tells the first case apart.
std::optional<QByteArray> FakeReceiver::openedPost() const
{
    const QList<RecordedRequest> posted = http.requests(QStringLiteral("/accept/") + code);
    if (posted.isEmpty())
        return std::nullopt;
    const std::optional<SealedPayload> sealed = readTransferEnvelope(posted.last().body);
    if (!sealed)
        return std::nullopt;
    try {
        // The session key is derived from the committed keys, the last polled sender key and the
        // code, so a payload sealed for another revealed key ends in the catch below.
        return openTransferPayload(committedKeys.sessionKey(m_senderKey, code), *sealed, code);
    } catch (const TransferCryptoError&) {
        return std::nullopt;
    }
}

} // namespace velorin::test
