#pragma once

#include "support/fake_http_server.h"
#include "transfer/transfer_receiver.h"
#include "transfer/transfer_sender.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::test {

TransferHello helloNamed(const QString& name, const QString& build = QStringLiteral("100"));

// A receiver on 127.0.0.1 and a sender, as two instances would be.
struct TransferPeers {
    ManualSteadyClock clock;
    QStringList decrypted;
    std::unique_ptr<TransferReceiver> receiver;
    std::unique_ptr<TransferSender> sender;

    explicit TransferPeers(std::chrono::milliseconds consent = std::chrono::seconds(100),
                           const QString& receiverBuild = QStringLiteral("100"));
    QString url() const { return receiver->address(); }
};

// Not the program: an endpoint on 127.0.0.1 that answers a sender as its script says. It
// commits to one key and nonce in its code answer and, on every poll, answers `status` and
// reveals what `reveal` says: the committed pair, or one chosen after it saw the sender's key.
struct FakeReceiver {
    enum class Reveal { committed, otherKey, otherNonce, nothing };

    FakeHttpServer http;
    QString code = newPairingCode();
    TransferKeyPair committedKeys;
    QByteArray nonce = randomPairingNonce();
    Reveal reveal = Reveal::committed;
    bool commits = true;
    QString status = QStringLiteral("idle");
    // The keys it revealed, one per poll, after it saw the sender's key.
    QList<QByteArray> revealedKeys;
    // Runs as each poll comes in, before it is answered (a relay that holds answers back).
    std::function<void()> beforeAnswer;

    FakeReceiver();
    QString url() const { return http.baseUrl(); }
    int posts() const { return http.requestCount(QStringLiteral("/accept/") + code); }
    // The digits the fake would show for the sender's key of the last poll.
    QString digitsForLastPoll() const;
    // The payload of the last post, opened with the committed keys; none when it does not open.
    std::optional<QByteArray> openedPost() const;

private:
    QByteArray m_senderKey;
    std::vector<std::unique_ptr<TransferKeyPair>> m_chosen;
};

// Runs a task from its start and keeps its result for the test to wait for.
template <class T>
struct Running {
    std::optional<T> result;
    QCoro::Task<> task;
    explicit Running(QCoro::Task<T> t) : task(run(std::move(t))) {}

private:
    QCoro::Task<> run(QCoro::Task<T> t) { result = co_await std::move(t); }
};

} // namespace velorin::test
