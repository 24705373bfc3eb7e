// fuzz-covers: src/cache/proxy_http.cpp src/transfer/pairing_codes.cpp src/transfer/transfer_hello.cpp src/transfer/transfer_http_handler.cpp src/transfer/transfer_cipher.cpp
// Feeds arbitrary bytes to the device-transfer endpoint as a request from the LAN: the head
// parser, the routing and every answer path, with codes issued to the sending address.
#include "cache/proxy_http.h"
#include "transfer/transfer_http_handler.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TransferHttpHandler handler;
    static const QString code = [] {
        TransferRequest issue;
        issue.path = QStringLiteral("codes");
        issue.peer = QHostAddress(QHostAddress::LocalHost);
        handler.infoProvider = [](const QHostAddress&) { return QByteArray("{}"); };
        handler.pairingRequestHandler = [](const QString&, const TransferHello&, const QString&) { return true; };
        handler.dataHandler = [](const QString&, const QString&) { return true; };
        const QByteArray body = handler.handleTransferRequest(issue).body;
        return QString::fromLatin1(body.mid(9, 36));
    }();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bytes.replace("CODE", code.toLatin1());
    HttpRequestHead head;
    qsizetype consumed = 0;
    if (parseRequestHead(bytes, head, consumed) != HeadParse::complete)
        return 0;
    TransferRequest request;
    request.method = head.method;
    const QUrl url(QString::fromUtf8(head.target));
    request.path = url.path(QUrl::FullyDecoded).mid(1);
    request.target = QString::fromUtf8(head.target);
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        request.query.insert(key, value);
    request.body = bytes.mid(consumed, qMin<qint64>(head.contentLength, TransferHttpHandler::kMaxBodyBytes));
    request.peer = QHostAddress(QHostAddress::LocalHost);
    const TransferResponse response = handler.handleTransferRequest(request);
    // The receiving user accepts whatever is shown, so that posts reach the payload reader.
    if (const auto shown = handler.shownCode())
        handler.acceptPairing(*shown);
    if (response.status != 200 && response.status != 400 && response.status != 403)
        __builtin_trap();
    return 0;
}
