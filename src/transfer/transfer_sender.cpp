/*
 * Runs the sending device's half of a transfer over HTTP, from checking an address to posting the
 * encrypted payload. A transfer goes through request, poll, confirm and post: requestPairingCode
 * fills m_pairing, pollPairingCode adds the session key and the digits, and postTransferData
 * refuses until the pairing is both accepted and confirmed. The network methods are coroutines on
 * one object, so m_pairing and m_confirmation may change at a co_await, and the object itself may
 * be gone afterwards. Code that touches members after such a point checks a QPointer first.
 */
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

// Trims the address and drops all trailing slashes, so "host//" with "/codes" gives "host/codes".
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
    // Static, so the pattern is compiled once. Each part of the address takes 200-249, 250-255, or
    // up to three digits of which a third may only lead with 0 or 1, so 199 passes as a whole and
    // 256 does not.
    static const QRegularExpression pattern(
        QStringLiteral(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))"));
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

// The clock is kept by reference, so one passed in must outlive this object.
TransferSender::TransferSender(TransferHello hello, const SteadyClock& clock, QObject* parent)
    : QObject(parent), m_hello(std::move(hello)), m_clock(clock), m_client(std::make_unique<HttpClient>([] {
          HttpClientOptions options;
          options.connectTimeoutMs = 3000;
          options.idleTimeoutMs = 10000;
          options.maxBodyBytes = 64 * 1024;
          return options;
      }()))
{
}

// Defined here because deleting the unique_ptr needs the complete HttpClient, which the header
// only forward-declares.
TransferSender::~TransferSender() = default;

void TransferSender::setCountdown(int value)
{
    // Polls that round to the same second do not notify listeners again.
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
    // The object may be deleted while the request is awaited; self then reads null and no member
    // may be touched.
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
        // A build number that yields no value counts against sending: the target's becomes 1 and
        // ours 0, so two such builds compare as 0 < 1 and give lowVersion. Equal builds pass.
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

QCoro::Task<bool> TransferSender::requestPairingCode(QString url)
{
    QPointer<TransferSender> self(this);
    // The old pairing and its confirmation go before the request is sent, so a failure leaves no
    // usable pairing behind, and a poll still waiting on the old code finds m_pairing empty or
    // changed and rejects.
    m_pairing.reset();
    m_confirmation = Confirmation::none;
    emit changed();
    try {
        const HttpResponse response = co_await m_client->get(QUrl(joined(url, QStringLiteral("/codes"))));
        if (!self)
            co_return false;
        const QJsonObject answer = response.json().toObject();
        const QJsonValue code = answer.value(QStringLiteral("code"));
        // With this flag malformed text gives a false result instead of having its bad characters
        // skipped. A missing field decodes to zero bytes, which the length check below turns away.
        const auto commitment = QByteArray::fromBase64Encoding(answer.value(QStringLiteral("commitment")).toString().toLatin1(),
                                                               QByteArray::AbortOnBase64DecodingErrors);
        // A receiver that shows its key before ours is bound gives the digits no strength.
        if (!code.isString() || code.toString().isEmpty() || !commitment || commitment.decoded.size() != 32)
            throw std::runtime_error("no pairing code with a commitment in the answer");
        // Filled as a local and moved in when complete, so an exception from creating the keys
        // cannot leave a half-filled pairing in m_pairing.
        TransferPairing pairing;
        pairing.code = code.toString();
        pairing.commitment = *commitment;
        pairing.keys = std::make_shared<TransferKeyPair>();
        m_pairing = std::move(pairing);
        emit changed();
        co_return true;
    } catch (...) {
        logError(QStringLiteral("获取配对码失败：") + exceptionText(std::current_exception()));
        co_return false;
    }
}

// Needs m_pairing to be set, which pollPairingCode checks before the call. The first reveal is
// checked against the commitment and turned into session key and digits; later ones are only
// compared with the stored key.
bool TransferSender::takeReveal(const QJsonObject& answer)
{
    const auto key = QByteArray::fromBase64Encoding(answer.value(QStringLiteral("publicKey")).toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    const auto nonce = QByteArray::fromBase64Encoding(answer.value(QStringLiteral("nonce")).toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // Both fields must be absent to count as not yet revealed. If just one is there, the other
    // becomes an empty array and the reveal goes on to the checks below.
    if (!answer.contains(QStringLiteral("publicKey")) && !answer.contains(QStringLiteral("nonce")))
        return true; // not revealed yet
    TransferPairing& pairing = *m_pairing;
    const PairingReveal reveal{key ? *key : QByteArray(), nonce ? *nonce : QByteArray()};
    if (!pairing.receiverPublicKey.isEmpty())
        return reveal.publicKey == pairing.receiverPublicKey; // the same reveal again, or a swap
    // The receiver fixed these before it saw our key: any other would not match.
    if (!revealMatchesCommitment(pairing.code, reveal, pairing.commitment)) {
        logWarning(QStringLiteral("对方的密钥与其承诺不符，已停止配对"));
        return false;
    }
    try {
        pairing.sessionKey = pairing.keys->sessionKey(reveal.publicKey, pairing.code);
    } catch (const std::exception& e) {
        logWarning(QStringLiteral("对方的密钥无法使用：") + QString::fromUtf8(e.what()));
        return false;
    }
    // Set only after the session key was derived, because a non-empty receiverPublicKey is what
    // marks the reveal as done for later polls. The digits therefore stay fixed while the user
    // compares them.
    pairing.receiverPublicKey = reveal.publicKey;
    pairing.verificationCode = transferVerificationCode(pairing.code, reveal, pairing.keys->publicKey());
    emit changed();
    return true;
}

QCoro::Task<DataTransferState> TransferSender::pollPairingCode(QString url, std::optional<int> countdown)
{
    using std::chrono::milliseconds;
    QPointer<TransferSender> self(this);
    if (!m_pairing)
        co_return DataTransferState::reject;
    // Without a countdown the deadline of an earlier call stays in force, so polling again gains
    // no time.
    if (countdown) {
        m_deadline = m_clock.now() + std::chrono::seconds(*countdown);
        setCountdown(*countdown);
    }
    // Reads members through this, so after a co_await it may be called only once self has been
    // checked.
    const auto left = [this] { return m_deadline - m_clock.now(); };
    auto query = m_hello.toQuery();
    query.append({QStringLiteral("publicKey"), QString::fromLatin1(m_pairing->keys->publicKey().toBase64())});
    // A copy, since m_pairing can be reset or replaced during a co_await. Comparing the two codes
    // tells whether this poll still belongs to the current pairing.
    const QString code = m_pairing->code;
    // Percent-encoding keeps a slash or question mark in the code within its path segment.
    const QUrl target(joined(url, QStringLiteral("/codes/") + QString::fromLatin1(QUrl::toPercentEncoding(code))));
    for (;;) {
        QJsonObject answer;
        try {
            // With 400 ms left the request gets a 400 ms timeout; at or past the deadline it gets
            // 1 ms, not zero or a negative number.
            HttpRequestOptions options;
            options.query = query;
            // A poll is not waited for past the end of the wait.
            options.timeoutMs = int(std::max(left(), milliseconds(1)).count());
            const HttpResponse response = co_await m_client->get(target, options);
            if (!self)
                co_return DataTransferState::reject;
            answer = response.json().toObject();
        } catch (...) {
            if (!self)
                co_return DataTransferState::reject;
            logError(QStringLiteral("检查配对结果失败：") + exceptionText(std::current_exception()));
            setCountdown(0);
            co_return DataTransferState::reject;
        }
        // The sending user gave up, another pairing began meanwhile, or the answer came after
        // the wait was over: whoever held it back gains no time.
        if (m_confirmation == Confirmation::cancelled || !m_pairing || m_pairing->code != code
            || left() <= milliseconds(0)) {
            setCountdown(0);
            co_return DataTransferState::reject;
        }
        // A missing status reads as empty, which is neither waiting nor idle, so it ends the poll
        // as reject.
        const QString status = answer.value(QStringLiteral("status")).toString();
        // Done for the accepting answer too, so a key revealed together with the acceptance is in
        // place before sessionKey is tested below.
        if (!takeReveal(answer)) {
            setCountdown(0);
            co_return DataTransferState::reject;
        }
        // The label shows 3 with 2001 ms left, 2 with 2000 ms and 1 with 1 ms.
        if (status == QLatin1String("waiting")) {
            // Whole seconds left, rounded up: 0 only once the wait is over.
            setCountdown(int((left().count() + 999) / 1000));
            QTimer delay;
            delay.setSingleShot(true);
            // With 300 ms left the pause is 300 ms, not the default 1000.
            delay.start(int(std::min(milliseconds(m_pollIntervalMs), left()).count()));
            co_await delay;
            if (!self)
                co_return DataTransferState::reject;
            continue;
        }
        setCountdown(0);
        // Accepted, but with no key to encrypt to: nothing can be sent.
        const bool accepted = status == QLatin1String("idle") && !m_pairing->sessionKey.isEmpty();
        m_pairing->accepted = accepted;
        co_return accepted ? DataTransferState::idle : DataTransferState::reject;
    }
}

void TransferSender::confirmPairing()
{
    // Needs digits to compare, and only the first answer counts: neither confirming nor cancelling
    // can be undone until requestPairingCode resets the state.
    if (!m_pairing || m_pairing->verificationCode.isEmpty() || m_confirmation != Confirmation::none)
        return;
    m_confirmation = Confirmation::confirmed;
    emit changed();
}

void TransferSender::cancelPairing()
{
    // Needs no digits, so the user can give up before the reveal. A running poll notices once its
    // current request has ended.
    if (!m_pairing || m_confirmation != Confirmation::none)
        return;
    m_confirmation = Confirmation::cancelled;
    emit changed();
}

QCoro::Task<bool> TransferSender::postTransferData(QString url, QByteArray payload)
{
    // The digits decide: without the sending user's word that they match, nothing leaves.
    if (!m_pairing || !m_pairing->accepted || m_confirmation != Confirmation::confirmed)
        co_return false;
    const TransferPairing pairing = *m_pairing;
    try {
        const SealedPayload sealed = sealTransferPayload(pairing.sessionKey, payload, pairing.code);
        HttpRequestOptions options;
        options.setHeader("Content-Type", "application/json");
        options.responseType = ResponseType::bytes;
        const QUrl target(joined(url, QStringLiteral("/accept/") + QString::fromLatin1(QUrl::toPercentEncoding(pairing.code))));
        // No member is used after this co_await, so no QPointer check is needed. The answer is not
        // read; an exception is what leads to false here.
        co_await m_client->post(target, transferEnvelope(sealed), options);
        co_return true;
    } catch (...) {
        logError(QStringLiteral("发送数据失败：") + exceptionText(std::current_exception()));
        co_return false;
    }
}

} // namespace velorin
