#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <functional>

namespace velorin::test {

// A player stand-in that speaks HTTP/1.1 over a raw socket, so tests see the exact bytes
// the proxy sends (framing, headers) and can hang up mid-body.
struct RawResponse {
    bool complete = false;   // the body ended as its framing says
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;         // de-chunked
    QByteArray raw;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// Sends `method target` with `headers` to 127.0.0.1:`port` and reads the answer.
// `stopAfterBodyBytes` >= 0 hangs up once that much body has arrived.
RawResponse rawRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                       const QList<QPair<QByteArray, QByteArray>>& headers = {}, qint64 stopAfterBodyBytes = -1,
                       int timeoutMs = 10000);

} // namespace velorin::test
