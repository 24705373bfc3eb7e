#include "transfer/transfer_sender.h"

#include "base/exception_text.h"
#include "base/logging.h"
#include "server/http/http_client.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

namespace velorin {
namespace {

QString joined(const QString& url, const QString& path)
{
    QString base = url.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

} // namespace

bool containsIPv4Address(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

TransferSender::TransferSender(TransferHello hello, QObject* parent)
    : QObject(parent), m_hello(std::move(hello)), m_client(std::make_unique<HttpClient>([] {
          HttpClientOptions options;
          options.connectTimeoutMs = 3000;
          options.idleTimeoutMs = 10000;
          options.maxBodyBytes = 64 * 1024;
          return options;
      }()))
{
}

TransferSender::~TransferSender() = default;

void TransferSender::setCountdown(int value)
{
    if (m_countdown == value)
        return;
    m_countdown = value;
    emit changed();
}

QCoro::Task<TransferProbe> TransferSender::probeTransferTarget(QString url)
{
    const TransferProbe unsupported{DataTransferState::unsupported, std::nullopt};
    if (!containsIPv4Address(url))
        co_return unsupported;
    QPointer<TransferSender> self(this);
    try {
        const HttpResponse response = co_await m_client->get(QUrl(url.trimmed()));
        if (!self)
            co_return unsupported;
        const QJsonValue json = response.json();
        if (!json.isObject())
            co_return unsupported;
        const std::optional<TransferHello> target = TransferHello::fromMap(json.toObject().toVariantMap());
        if (!target || target->clientName != m_hello.clientName)
            co_return unsupported;
        const long long targetBuild = buildNumberValue(target->buildNumber).value_or(1);
        const long long ownBuild = buildNumberValue(m_hello.buildNumber).value_or(0);
        if (ownBuild < targetBuild)
            co_return TransferProbe{DataTransferState::lowVersion, target->friendlyName};
        logInfo(QStringLiteral("发现目标设备：") + target->friendlyName);
        co_return TransferProbe{std::nullopt, target->friendlyName};
    } catch (...) {
        co_return unsupported;
    }
}

QCoro::Task<std::optional<TransferPairing>> TransferSender::requestPairingCode(QString url)
{
    QPointer<TransferSender> self(this);
    try {
        const HttpResponse response = co_await m_client->get(QUrl(joined(url, QStringLiteral("/codes"))));
        if (!self)
            co_return std::nullopt;
        const QJsonObject answer = response.json().toObject();
        const QJsonValue code = answer.value(QStringLiteral("code"));
        const auto key = QByteArray::fromBase64Encoding(answer.value(QStringLiteral("publicKey")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
        if (!code.isString() || code.toString().isEmpty() || !key)
            co_return std::nullopt;
        TransferPairing pairing;
        pairing.code = code.toString();
        pairing.receiverPublicKey = *key;
        pairing.keys = std::make_shared<TransferKeyPair>();
        pairing.sessionKey = pairing.keys->sessionKey(pairing.receiverPublicKey, pairing.code);
        pairing.verificationCode =
            transferVerificationCode(pairing.receiverPublicKey, pairing.keys->publicKey(), pairing.code);
        m_verification = pairing.verificationCode;
        emit changed();
        co_return pairing;
    } catch (...) {
        logError(QStringLiteral("获取配对码失败：") + exceptionText(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<DataTransferState> TransferSender::pollPairingCode(QString url, TransferPairing pairing,
                                                                std::optional<int> countdown)
{
    QPointer<TransferSender> self(this);
    if (countdown)
        setCountdown(*countdown);
    auto query = m_hello.toQuery();
    query.append({QStringLiteral("publicKey"), QString::fromLatin1(pairing.keys->publicKey().toBase64())});
    const QUrl target(joined(url, QStringLiteral("/codes/") + QString::fromLatin1(QUrl::toPercentEncoding(pairing.code))));
    for (;;) {
        QString status;
        try {
            HttpRequestOptions options;
            options.query = query;
            const HttpResponse response = co_await m_client->get(target, options);
            if (!self)
                co_return DataTransferState::reject;
            status = response.json().toObject().value(QStringLiteral("status")).toString();
        } catch (...) {
            if (!self)
                co_return DataTransferState::reject;
            logError(QStringLiteral("检查配对结果失败：") + exceptionText(std::current_exception()));
            setCountdown(0);
            co_return DataTransferState::reject;
        }
        if (status == QLatin1String("waiting")) {
            if (m_countdown < 1)
                co_return DataTransferState::reject;
            setCountdown(m_countdown - 1);
            QTimer delay;
            delay.setSingleShot(true);
            delay.start(m_pollIntervalMs);
            co_await delay;
            if (!self)
                co_return DataTransferState::reject;
            continue;
        }
        setCountdown(0);
        co_return status == QLatin1String("idle") ? DataTransferState::idle : DataTransferState::reject;
    }
}

QCoro::Task<bool> TransferSender::postTransferData(QString url, TransferPairing pairing, QByteArray payload)
{
    try {
        const SealedPayload sealed = sealTransferPayload(pairing.sessionKey, payload, pairing.code);
        HttpRequestOptions options;
        options.setHeader("Content-Type", "application/json");
        options.responseType = ResponseType::bytes;
        const QUrl target(joined(url, QStringLiteral("/accept/") + QString::fromLatin1(QUrl::toPercentEncoding(pairing.code))));
        co_await m_client->post(target, transferEnvelope(sealed), options);
        co_return true;
    } catch (...) {
        logError(QStringLiteral("发送数据失败：") + exceptionText(std::current_exception()));
        co_return false;
    }
}

} // namespace velorin
