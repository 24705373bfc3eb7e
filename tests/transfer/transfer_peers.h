#pragma once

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
