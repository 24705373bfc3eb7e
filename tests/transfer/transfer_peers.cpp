#include "transfer_peers.h"

#include "support/run_task.h"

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
    options.clock = &clock;
    options.icon = QByteArray("icon");
    receiver = std::make_unique<TransferReceiver>([this](const QString& text) { decrypted << text; }, options,
                                                  helloNamed(QStringLiteral("QuietRiver"), receiverBuild));
    sender = std::make_unique<TransferSender>(helloNamed(QStringLiteral("BraveTiger")));
    sender->setPollIntervalMs(20);
    waitUntil([this] { return !receiver->address().isEmpty(); });
}

} // namespace velorin::test
