/*
 * Sends one HTTP request over a plain socket and collects the answer in a local event loop.
 * Whenever bytes arrive or the peer closes, the raw buffer grows and parse works out status,
 * headers, body and completeness again from its start. The loop ends when the body is complete,
 * the peer has closed, enough body has arrived or the time is up.
 */
#include "raw_http_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace velorin::test {
namespace {

// Parses what has arrived so far; `done` is set once the body is complete by its framing
// (or by the close, for a body without length).
void parse(RawResponse& r, bool closed)
{
    const qsizetype end = r.raw.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = r.raw.left(end).split('\n');
    r.status = lines.first().split(' ').value(1).toInt();
    // parse runs again on the growing buffer, so headers are cleared and the body is assigned
    // afresh, or they would pile up.
    r.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray rest = r.raw.mid(end + 4);
    if (r.header("transfer-encoding").toLower() == "chunked") {
        QByteArray body;
        qsizetype pos = 0;
        r.complete = false;
        while (true) {
            const qsizetype eol = rest.indexOf("\r\n", pos);
            if (eol < 0)
                break;
            bool ok = false;
            const qint64 size = rest.mid(pos, eol - pos).toLongLong(&ok, 16);
            // A chunk counts once its data and closing CRLF are here. For "5\r\nhello\r\n" at pos
            // 0, eol is 1 and 1 + 2 + 5 + 2 = 10 bytes are needed.
            if (!ok || rest.size() < eol + 2 + size + 2)
                break;
            if (size == 0) {
                r.complete = true;
                break;
            }
            body += rest.mid(eol + 2, size);
            pos = eol + 2 + size + 2;
        }
        r.body = body;
    } else if (r.hasHeader("content-length")) {
        const qint64 length = r.header("content-length").toLongLong();
        r.body = rest.left(length);
        r.complete = rest.size() >= length;
    } else {
        r.body = rest;
        r.complete = closed;
    }
}

} // namespace

QByteArray RawResponse::header(const QByteArray& name) const
{
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool RawResponse::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

RawResponse rawRequest(quint16 port, const QByteArray& method, const QByteArray& target,
                       const QList<QPair<QByteArray, QByteArray>>& headers, qint64 stopAfterBodyBytes, int timeoutMs)
{
    RawResponse r;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return r;
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const auto& [k, v] : headers)
        request += k + ": " + v + "\r\n";
    request += "\r\n";
    socket.write(request);

    QEventLoop loop;
    bool closed = false;
    bool stopped = false; // the abort below reports a disconnection of its own
    auto check = [&] {
        if (stopped)
            return;
        r.raw += socket.readAll();
        parse(r, closed);
        const bool isHead = method == "HEAD";
        // A HEAD answer may state a Content-Length but has no body, so the end of its headers
        // completes it.
        if (isHead && r.raw.contains("\r\n\r\n"))
            r.complete = true;
        if (stopAfterBodyBytes >= 0 && r.body.size() >= stopAfterBodyBytes) {
            stopped = true;
            socket.abort();
            loop.quit();
        } else if (r.complete || closed) {
            loop.quit();
        }
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, check);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        // Set before check, so that a body without a length counts as complete and the loop ends
        // even if the framing was cut short.
        closed = true;
        check();
    });
    // On timeout the caller gets what has arrived, with complete still false.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return r;
}

} // namespace velorin::test
